#pragma once
// Detects the desktop's light or dark mode again after a palette change. The detection runs
// on this thread; what it switches (flags, icons, palette) is applied on the GUI thread once
// the thread has finished. Not one of the application state's jobs; the window owns it.

#include <QThread>
#include <atomic>

namespace vantrel {

class MainWin;

class DarkModeChangeThread : public QThread {
public:
    // Built without a Qt parent; `parent` is the window whose mode it updates.
    explicit DarkModeChangeThread(MainWin *parent);

    MainWin *mainframe = nullptr;

protected:
    void run() override;

private:
    // The mode found by the last run: -1 none, 0 light, 1 dark.
    std::atomic<int> _detected{-1};
};

}  // namespace vantrel
