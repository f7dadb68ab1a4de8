#include "vantrelcore/sampling/vtl_eng.h"

namespace vantrelcore {

QList<VTLEng> VTLEngs::all()
{
    return {VTLEng::PANDAS, VTLEng::DASK, VTLEng::RAPIDS, VTLEng::RAPIDS_DASK, VTLEng::SPARK};
}

QString VTLEngs::name(VTLEng eng)
{
    switch (eng) {
    case VTLEng::PANDAS:
        return QStringLiteral("PANDAS");
    case VTLEng::DASK:
        return QStringLiteral("DASK");
    case VTLEng::RAPIDS:
        return QStringLiteral("RAPIDS");
    case VTLEng::RAPIDS_DASK:
        return QStringLiteral("RAPIDS_DASK");
    case VTLEng::SPARK:
        return QStringLiteral("SPARK");
    }
    return QString();
}

QString VTLEngs::display_name(VTLEng eng)
{
    switch (eng) {
    case VTLEng::PANDAS:
        return QStringLiteral("Pandas");
    case VTLEng::DASK:
        return QStringLiteral("DASK");
    case VTLEng::RAPIDS:
        return QStringLiteral("RAPIDS");
    case VTLEng::RAPIDS_DASK:
        return QStringLiteral("RAPIDS+DASK");
    case VTLEng::SPARK:
        return QStringLiteral("Spark");
    }
    return QString();
}

std::optional<VTLEng> VTLEngs::from_name(const QString &text)
{
    const QString t = text.trimmed();
    for (VTLEng eng : all())
        if (t.compare(name(eng), Qt::CaseInsensitive) == 0 || t.compare(display_name(eng), Qt::CaseInsensitive) == 0)
            return eng;
    return std::nullopt;
}

}  // namespace vantrelcore
