// The file transfer tab with 10,000 files: the listing, then the copy with a progress bar per
// file, while a 5 ms timer on the GUI thread measures how late it fires. Offscreen.
// Prints on its last line:
//   files= list_s= transfer_s= max_stall_ms= max_stall_at_s=
// (max_stall_at_s: when the longest stall ended, in seconds from the click on Start).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "alertbox/msg_box.h"
#include "copierpane/file_transfer_tab.h"
#include "copierpane/file_transfer_tab_ui.h"
#include "copierpane/get_ready_thread.h"
#include "copierpane/transfer_thread.h"
#include "glyphstore/icon_manager.h"
#include "support/fake_main_win.h"
#include "vantrelcore/transfer/file_transfer_def.h"

namespace {

class BenchWin : public testsupport::FakeMainWinBase {};

// Spins the event loop until the condition holds or the time is up. The limit is checked between
// turns, so one long handler can overrun it.
bool wait_until(const std::function<bool()> &done, int timeout_ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout_ms)
            return false;
        // The 5 ms cap returns control soon enough to test the condition again while events keep
        // coming.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace

// Exit codes tell the failures apart: 1 for a source file that cannot be created, 2 for a listing
// that times out, 3 for a transfer that times out.
int main(int argc, char *argv[])
{
    // The platform plugin is chosen when QApplication is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int FILES = 10000;
    QTemporaryDir source;
    QTemporaryDir target;
    for (int i = 0; i < FILES; ++i) {
        // 500 files go to a folder: file 499 lands in d0, file 500 in d1 and file 9999 in d19.
        QDir().mkpath(source.filePath(QStringLiteral("d%1").arg(i / 500)));
        QFile file(source.filePath(QStringLiteral("d%1/f%2.csv").arg(i / 500).arg(i)));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        // Sizes cycle from 512 to 1023 bytes: file 511 has 1023, file 512 has 512 again.
        file.write(QByteArray(512 + i % 512, 'x'));
    }
    vantrel::icons_glbl.reset_icons();
    vantrel::MsgBox::set_test_handler([](QMessageBox &) { return QMessageBox::Ok; });
    testsupport::AppStateFixture<BenchWin> fixture;
    fixture.window->show();

    auto def = std::make_shared<vantrelcore::FileTransferDef>();
    def->source_path_list = {source.path()};
    def->target_dir_path = target.path();
    def->source_path_to_cut = source.path() + QLatin1Char('/');
    auto tab = vantrel::Tab::create<vantrel::FileTransferTab>(1, QStringLiteral("bench"), fixture.state.get(), def,
                                                             vantrel::TabState::READY);
    fixture.window->tab_holder->addTab(tab->tab_widget, QStringLiteral("bench"));

    qint64 max_stall_ms = 0;
    double max_stall_at_s = 0;
    QElapsedTimer since_tick;
    QElapsedTimer clock;
    QTimer meter;
    meter.setTimerType(Qt::PreciseTimer);
    meter.setInterval(5);
    QObject::connect(&meter, &QTimer::timeout, [&] {
        // The lateness is the gap since the last tick less the interval: a gap of 42 ms counts as
        // 37 ms.
        const qint64 late = since_tick.restart() - 5;
        if (late > max_stall_ms) {
            max_stall_ms = late;
            max_stall_at_s = clock.elapsed() / 1000.0;
        }
    });

    clock.start();
    tab->open();
    // The Start button becoming enabled is taken as the end of the listing.
    if (!wait_until([&] { return tab->ui->start_transfer_button->isEnabled(); }, 600000))
        return 2;
    const double list_s = clock.elapsed() / 1000.0;

    // Started after the listing, so its stalls stay out of the figure, and before the meter, whose
    // first tick already restarts this clock.
    since_tick.start();
    meter.start();
    // From here the clock counts from the click, which max_stall_at_s relies on.
    clock.restart();
    tab->ui->start_transfer_button->click();
    if (!wait_until([&] { return tab->ui->start_transfer_button->text().contains(QLatin1String("close")); }, 600000))
        return 3;
    const double transfer_s = clock.elapsed() / 1000.0;
    meter.stop();

    tab->delete_();
    std::printf("files=%d list_s=%.3f transfer_s=%.3f max_stall_ms=%lld max_stall_at_s=%.3f\n", FILES, list_s, transfer_s,
                static_cast<long long>(max_stall_ms), max_stall_at_s);
    return 0;
}
