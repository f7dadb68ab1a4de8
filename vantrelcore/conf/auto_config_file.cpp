#include "vantrelcore/conf/auto_config_file.h"

#include "vantrelcore/conf/auto_config_text.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <optional>

namespace vantrelcore {

namespace {

AutoConfigFile judged(AutoConfigFile::Kind kind, const QString &reason)
{
    AutoConfigFile file;
    file.kind = kind;
    file.reason = reason;
    return file;
}

// The first bytes of a zip archive: a member's local header, or the marker of a split archive.
bool starts_as_archive(const QByteArray &head)
{
    return head.startsWith(QByteArray("PK\x03\x04", 4)) || head.startsWith(QByteArray("PK\x07\x08", 4));
}

// Text holds no control characters beyond tabs, line and page breaks.
bool is_plain_text(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r' && u != u'\f' && u != u'\v')
            return false;
        if (u == 0x7f)
            return false;
    }
    return true;
}

}  // namespace

AutoConfigFile AutoConfigFile::read(const QString &file_path)
{
    using K = Kind;
    const QFileInfo info(file_path);
    if (info.isDir())
        return judged(K::NOT_CONFIGURATION, QStringLiteral("It is a folder."));
    QFile file(file_path);
    if (!file.open(QIODevice::ReadOnly))
        return judged(K::UNREADABLE, file.errorString());
    const qint64 size = file.size();
    const QByteArray head = file.peek(4);
    if (starts_as_archive(head))
        return judged(K::DAMAGED_WORKSHEET,
                      QStringLiteral("The file begins as a worksheet archive, but the archive's closing directory is missing "
                                     "from its end: most likely the file was cut short, for instance by an interrupted copy, "
                                     "download or save."));
    if (size > MAX_FILE_SIZE)
        return judged(K::NOT_CONFIGURATION, QStringLiteral("It is larger than the %1 KB a configuration file may hold.")
                                                .arg(MAX_FILE_SIZE / 1024));
    const QByteArray bytes = file.read(MAX_FILE_SIZE + 1);
    if (file.error() != QFileDevice::NoError)
        return judged(K::UNREADABLE, file.errorString());
    if (bytes.size() > MAX_FILE_SIZE)
        return judged(K::NOT_CONFIGURATION, QStringLiteral("It is larger than the %1 KB a configuration file may hold.")
                                                .arg(MAX_FILE_SIZE / 1024));
    // Text in the system's encoding, as the user's editors write it.
    QStringDecoder decoder(QStringDecoder::System);
    QString text = decoder.decode(bytes);
    if (decoder.hasError() || !is_plain_text(text))
        return judged(K::NOT_CONFIGURATION, QStringLiteral("It holds binary data, not the text of a configuration."));
    // Every line ending becomes a line feed, the lone carriage return of older editors too.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    std::optional<AutoConfigText> parsed;
    try {
        parsed = AutoConfigText::parse(text);
    } catch (const AutoConfigError &error) {
        // The reader's messages name a line, never what it holds.
        return judged(K::NOT_CONFIGURATION, QStringLiteral("It is no configuration text. ") + error.message());
    }
    if (!parsed->has_section(SECTION))
        return judged(K::NOT_CONFIGURATION, QStringLiteral("It has no section [%1].").arg(SECTION));
    // The values the settings read, read here first, so that one which grows without end is
    // refused before anyone is asked; other faults of a value are the settings' to report.
    for (const char *key : {"cloud_region", "access_key", "secret_key"}) {
        const QString name = QString::fromLatin1(key);
        if (!parsed->has_key(SECTION, name))
            continue;
        try {
            parsed->value(SECTION, name);
        } catch (const AutoConfigLimitError &error) {
            return judged(K::REFUSED_CONFIGURATION, error.message() + QLatin1Char('.'));
        } catch (const AutoConfigError &) {
        }
    }
    AutoConfigFile result;
    result.kind = K::CONFIGURATION;
    result.text = text;
    return result;
}

}  // namespace vantrelcore
