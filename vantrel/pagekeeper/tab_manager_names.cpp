// Tab names: numbering, uniqueness among the listed tabs, names from file paths and renaming.
#include "pagekeeper/tab_manager.h"

#include "shared/text_util.h"

namespace vantrel {

namespace {

constexpr int NAME_TRY_LIMIT = 10000;

QString shorten(const QString &name)
{
    return QString::fromStdString(TextUtil::shorten_tab_name(name.toStdString()));
}

[[noreturn]] void throw_names_exhausted()
{
    throw TabNameError(QStringLiteral(
        "Worksheet name exist and could not create a new name. Please close other worksheets"));
}

// The number at the end of a name in ASCII digits, or empty when the text is not a number.
// Any decimal digit counts (a name numbered with Arabic-Indic or full-width digits counts up
// too); the new number is written in ASCII digits.
QString ascii_digits_of(QStringView text)
{
    QString digits;
    for (char32_t c : text.toUcs4()) {
        if (!QChar::isDigit(c))
            return {};
        digits.append(QLatin1Char(char('0' + QChar::digitValue(c))));
    }
    return digits;
}

}  // namespace

QString TabManager::_increment_tab_name(const QString &tab_name)
{
    const qsizetype blank = tab_name.lastIndexOf(QLatin1Char(' '));
    if (blank >= 0) {
        QString digits = ascii_digits_of(QStringView(tab_name).mid(blank + 1));
        if (!digits.isEmpty()) {
            // Digits beyond 64 bits still count up: add one to the decimal text itself.
            qsizetype i = digits.size() - 1;
            while (i >= 0 && digits[i] == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
                --i;
            }
            if (i < 0)
                digits.prepend(QLatin1Char('1'));
            else
                digits[i] = QChar(digits[i].unicode() + 1);
            while (digits.size() > 1 && digits.front() == QLatin1Char('0'))
                digits.remove(0, 1);
            return tab_name.left(blank + 1) + digits;
        }
    }
    return tab_name + QStringLiteral(" 2");
}

int TabManager::_tab_name_count(const QString &tab_name) const
{
    int count = 0;
    for (Tab *tab : tab_list) {
        if (tab && tab->tab_name() == tab_name)
            ++count;
    }
    return count;
}

bool TabManager::_tab_name_exists(const QString &tab_name) const { return get_tab_by_name(tab_name) != nullptr; }

Tab *TabManager::get_tab_by_name(const QString &tab_name) const
{
    for (Tab *tab : tab_list) {
        if (tab && tab->tab_name() == tab_name)
            return tab;
    }
    return nullptr;
}

QString TabManager::_get_session_unique_tab_name(const QString &tab_name) const
{
    QString candidate = shorten(tab_name.isEmpty() ? QStringLiteral("Sheet") : tab_name);
    for (int counter = 0;; ++counter) {
        if (counter > NAME_TRY_LIMIT)
            throw_names_exhausted();
        if (!_tab_name_exists(candidate))
            return candidate;
        candidate = _increment_tab_name(candidate);
    }
}

void TabManager::_update_tab_name_to_be_session_unique(Tab *tab)
{
    tab->set_tab_name(shorten(tab->tab_name()));
    for (int counter = 0;; ++counter) {
        if (counter > NAME_TRY_LIMIT)
            throw_names_exhausted();
        if (_tab_name_count(tab->tab_name()) <= 1)
            return;
        tab->set_tab_name(_increment_tab_name(tab->tab_name()));
    }
}

QString TabManager::generate_tab_name_from_file_path(const QString &file_path) const
{
    QString base = file_path;
    const qsizetype separator = std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
    if (separator >= 0)
        base = base.mid(separator + 1);
    else if (base.size() >= 2 && base[1] == QLatin1Char(':') && base[0].isLetter())
        base = base.mid(2);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    bool has_stem = false;
    for (qsizetype i = 0; i < dot; ++i) {
        if (base[i] != QLatin1Char('.')) {
            has_stem = true;
            break;
        }
    }
    if (dot > 0 && has_stem)
        base = base.left(dot);
    return _get_session_unique_tab_name(shorten(base));
}

void TabManager::_on_rename_tab(int tab_id, const QString &new_name)
{
    QString unique_name = _get_session_unique_tab_name(new_name);
    // A numbered long name is stored shortened, and the shortened form may be another tab's
    // name: number on from the stored form until it is free.
    for (int counter = 0; _tab_name_exists(shorten(unique_name)); ++counter) {
        if (counter > NAME_TRY_LIMIT)
            throw_names_exhausted();
        unique_name = _increment_tab_name(shorten(unique_name));
    }
    if (Tab *tab = get_tab(tab_id))
        tab->update_tab_name(unique_name);
}

}  // namespace vantrel
