#pragma once
// The data engines a worksheet can run on, with their names and texts. Usable on any thread.

#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

namespace vantrelcore {

enum class VTLEng {
    PANDAS = 0,
    DASK = 1,
    RAPIDS = 2,
    RAPIDS_DASK = 3,
    SPARK = 4,
};

// Names, display texts and parsing of VTLEng members.
class VTLEngs {
public:
    // Every member, in declaration order.
    static QList<VTLEng> all();
    // The member's name: "PANDAS", "DASK", "RAPIDS", "RAPIDS_DASK", "SPARK". This is also
    // the engine's text in messages and in dictionary forms.
    static QString name(VTLEng eng);
    // The text people read: "Pandas", "DASK", "RAPIDS", "RAPIDS+DASK", "Spark".
    static QString display_name(VTLEng eng);
    // A member from its name or display text, in any letter case; none when unknown.
    static std::optional<VTLEng> from_name(const QString &text);
};

}  // namespace vantrelcore

Q_DECLARE_METATYPE(vantrelcore::VTLEng)
