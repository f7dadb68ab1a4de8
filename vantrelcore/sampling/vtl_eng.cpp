/*
 * Keeps the engine names and display texts in one table and answers lookups in both directions
 * from it. Listing, naming and parsing all go through that table, so an engine missing from it is
 * left out of the list, reads as an empty text and cannot be parsed.
 */
#include "vantrelcore/sampling/vtl_eng.h"

namespace vantrelcore {

namespace {

struct EngTexts {
    VTLEng eng;
    const char *name;
    const char *display_name;
};

// Every member in declaration order, with its name and the text people read.
constexpr EngTexts ENG_TEXTS[] = {
    {VTLEng::PANDAS, "PANDAS", "Pandas"},
    {VTLEng::DASK, "DASK", "DASK"},
    {VTLEng::RAPIDS, "RAPIDS", "RAPIDS"},
    {VTLEng::RAPIDS_DASK, "RAPIDS_DASK", "RAPIDS+DASK"},
    {VTLEng::SPARK, "SPARK", "Spark"},
};

const EngTexts *texts_of(VTLEng eng)
{
    for (const EngTexts &t : ENG_TEXTS)
        if (t.eng == eng)
            return &t;
    return nullptr;
}

}  // namespace

QList<VTLEng> VTLEngs::all()
{
    QList<VTLEng> out;
    for (const EngTexts &t : ENG_TEXTS)
        out.append(t.eng);
    return out;
}

QString VTLEngs::name(VTLEng eng)
{
    const EngTexts *t = texts_of(eng);
    return t ? QString::fromLatin1(t->name) : QString();
}

QString VTLEngs::display_name(VTLEng eng)
{
    const EngTexts *t = texts_of(eng);
    return t ? QString::fromLatin1(t->display_name) : QString();
}

std::optional<VTLEng> VTLEngs::from_name(const QString &text)
{
    const QString t = text.trimmed();
    // Whole texts are compared, so "rapids" gives RAPIDS, while "rapids_dask" and "RAPIDS+DASK"
    // both give RAPIDS_DASK. Empty text matches nothing.
    for (VTLEng eng : all())
        if (t.compare(name(eng), Qt::CaseInsensitive) == 0 || t.compare(display_name(eng), Qt::CaseInsensitive) == 0)
            return eng;
    return std::nullopt;
}

}  // namespace vantrelcore
