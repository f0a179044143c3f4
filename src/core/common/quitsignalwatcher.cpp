/*
 * Routes SIGTERM, SIGHUP and SIGINT into the Qt event loop through a process-wide socket pair. The
 * handler writes the signal number as one byte into one end, and a QSocketNotifier on the other
 * end wakes the loop. slotOnReadable then reads that byte and emits sig_quitRequested. The
 * destructor resets the signals to their default action before closing both descriptors.
 */
#include "core/common/quitsignalwatcher.h"

#include "core/common/logging.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// [0] written by the handler, [1] read by the event loop. -1 while no watcher exists.
int s_aFds[2] = {-1, -1};
const int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

extern "C" void QuitSignalHandler(int nSignal)
{
    // Only what is safe in a signal handler: one write, errno left as it was.
    const int nSavedErrno = errno;
    // The three handled signals have small numbers that fit in one byte; slotOnReadable reads the
    // byte back as unsigned char.
    const char ch = static_cast<char>(nSignal);
    if (s_aFds[0] >= 0) {
        const ssize_t nWritten = ::write(s_aFds[0], &ch, 1);
        (void)nWritten; // a full pipe already holds a quit request
    }
    errno = nSavedErrno;
}
} // namespace

CQuitSignalWatcher::CQuitSignalWatcher(QObject *parent) : QObject(parent)
{
    // The descriptors are static, so a second watcher installs nothing and its IsInstalled stays
    // false.
    if (s_aFds[0] >= 0) {
        qCWarning(lcCommon) << "@@@ a quit signal watcher already exists";
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_aFds) != 0) {
        qCWarning(lcCommon) << "@@@ no socket pair for the quit signals";
        s_aFds[0] = s_aFds[1] = -1;
        return;
    }
    ::fcntl(s_aFds[0], F_SETFL, ::fcntl(s_aFds[0], F_GETFL) | O_NONBLOCK);
    m_pNotifier = new QSocketNotifier(s_aFds[1], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CQuitSignalWatcher::slotOnReadable);

    struct sigaction action = {};
    action.sa_handler = QuitSignalHandler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by one of these signals resume instead of failing
    // with EINTR.
    action.sa_flags = SA_RESTART;
    for (int nSignal : kSignals)
        ::sigaction(nSignal, &action, nullptr);
}

CQuitSignalWatcher::~CQuitSignalWatcher()
{
    if (!m_pNotifier)
        return;
    // The handlers are removed first, so no signal arriving from here on writes into descriptors
    // that are about to be closed.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int nSignal : kSignals)
        ::sigaction(nSignal, &action, nullptr);
    delete m_pNotifier;
    ::close(s_aFds[0]);
    ::close(s_aFds[1]);
    s_aFds[0] = s_aFds[1] = -1;
}

void CQuitSignalWatcher::slotOnReadable()
{
    char ch = 0;
    // A failed read leaves m_nLastSignal unchanged and emits nothing.
    if (::read(s_aFds[1], &ch, 1) != 1)
        return;
    m_nLastSignal = static_cast<unsigned char>(ch);
    qCInfo(lcCommon) << "+++ signal" << m_nLastSignal << "received: quitting as after a normal close";
    emit sig_quitRequested(m_nLastSignal);
}
