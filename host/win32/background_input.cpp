// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/background_input.h"

#include "app/base/log.h"
#include "host/json_line_channel.h"

#include <QByteArray>
#include <QMetaObject>

#include <memory>
#include <mutex>

#include <windows.h>

namespace korvel {
namespace {

const QString kTag = QStringLiteral("[Background] ");
constexpr wchar_t kWindowClass[] = L"KorvelPrintBackground";

// How long a closing console or an ending session waits for the service to stop: Windows ends
// the process about five seconds after asking.
constexpr DWORD kCloseWaitMs = 4500;

// Where threads other than the main one (the input reader, the console control handler) post
// what they read or were told. Cleared under the lock before the channel goes, so nothing is
// posted to it afterwards; and Qt drops a call still queued for an object that was deleted.
// Never freed: a reader thread may still be leaving while the process exits.
struct Mailbox {
    std::mutex mutex;
    JsonLineChannel* channel = nullptr;

    template <typename F>
    void post(F call)
    {
        const std::lock_guard lock(mutex);
        if (JsonLineChannel* const target = channel) {
            QMetaObject::invokeMethod(
                target, [target, call = std::move(call)] { call(*target); }, Qt::QueuedConnection);
        }
    }

    void request(const QString& command, const QString& cause)
    {
        post([command, cause](JsonLineChannel& target) { target.request(command, cause); });
    }
};

Mailbox& mailbox()
{
    static Mailbox* const instance = new Mailbox;
    return *instance;
}

// Set once the service has stopped, for a closing console to wait on.
HANDLE g_serviceEnded = nullptr;

BOOL WINAPI onConsoleControl(DWORD type)
{
    QString cause;
    switch (type) {
    case CTRL_C_EVENT:
        cause = QStringLiteral("Ctrl+C: stop");
        break;
    case CTRL_BREAK_EVENT:
        cause = QStringLiteral("Ctrl+Break: stop");
        break;
    case CTRL_CLOSE_EVENT:
        cause = QStringLiteral("Console closed: stop");
        break;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        cause = QStringLiteral("Session ending: stop");
        break;
    default:
        return FALSE;
    }
    mailbox().request(QStringLiteral("stop"), cause);
    // After these the process ends as soon as the handler returns: give the stop its time.
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && g_serviceEnded) {
        ::WaitForSingleObject(g_serviceEnded, kCloseWaitMs);
    }
    return TRUE;
}

// No command input at all (no handle, or the NUL device as under a service wrapper): the end
// of such input says nothing about the controller leaving, so it must not stop the service.
bool hasCommandInput(HANDLE input)
{
    if (input == nullptr || input == INVALID_HANDLE_VALUE) {
        return false;
    }
    const DWORD type = ::GetFileType(input);
    if (type == FILE_TYPE_UNKNOWN) {
        return false;
    }
    DWORD mode = 0;
    // A character device that is not a console is NUL (or a port nobody writes commands to).
    return type != FILE_TYPE_CHAR || ::GetConsoleMode(input, &mode);
}

// Standard input is a pipe, a file or a console, none of which the event loop can watch on
// Windows: a thread of its own reads it with blocking reads and posts what it got.
DWORD WINAPI readInput(void* parameter)
{
    const HANDLE input = parameter;
    char chunk[4096];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(input, chunk, sizeof chunk, &n, nullptr)) {
            const DWORD error = ::GetLastError();
            // A pipe whose writer closed it has simply ended.
            const QString text = error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF
                                     ? QString()
                                     : QStringLiteral("read failed (err=%1)").arg(error);
            mailbox().post([text](JsonLineChannel& channel) { channel.endOfInput(text); });
            return 0;
        }
        if (n == 0) {
            mailbox().post([](JsonLineChannel& channel) { channel.endOfInput(QString()); });
            return 0;
        }
        const QByteArray bytes(chunk, static_cast<qsizetype>(n));
        mailbox().post([bytes](JsonLineChannel& channel) { channel.feed(bytes.constData(), bytes.size()); });
    }
}

// A hidden top-level window: what "taskkill" without /F and an ending session send to a
// program without a console arrives here.
LRESULT CALLBACK backgroundWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        mailbox().request(QStringLiteral("stop"), QStringLiteral("Close requested: stop"));
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (wParam) {
            mailbox().request(QStringLiteral("stop"), QStringLiteral("Session ending: stop"));
        }
        return 0;
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

class Win32Input : public BackgroundInput {
public:
    explicit Win32Input(JsonLineChannel& channel)
    {
        const std::lock_guard lock(mailbox().mutex);
        mailbox().channel = &channel;
    }

    ~Win32Input() override
    {
        {
            const std::lock_guard lock(mailbox().mutex);
            mailbox().channel = nullptr;
        }
        if (window_) {
            ::DestroyWindow(window_);
        }
        ::SetConsoleCtrlHandler(&onConsoleControl, FALSE);
        if (g_serviceEnded) {
            ::SetEvent(g_serviceEnded);
        }
        if (reader_) {
            // A reader still blocked in ReadFile is let go; the process ends it on exit.
            ::CancelSynchronousIo(reader_);
            ::CloseHandle(reader_);
        }
    }

    bool setUp()
    {
        if (!g_serviceEnded) {
            g_serviceEnded = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        }
        ::SetConsoleCtrlHandler(&onConsoleControl, TRUE);
        createWindow_();

        const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
        if (!hasCommandInput(input)) {
            logLine(kTag + QStringLiteral("No command input; Ctrl+C, Ctrl+Break or closing stops"));
            return true;
        }
        reader_ = ::CreateThread(nullptr, 0, &readInput, input, 0, nullptr);
        if (!reader_) {
            logLine(kTag + QStringLiteral("Cannot read the command input (err=%1)").arg(::GetLastError()));
            return false;
        }
        return true;
    }

private:
    void createWindow_()
    {
        const HINSTANCE instance = ::GetModuleHandleW(nullptr);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &backgroundWindowProc;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kWindowClass;
        ::RegisterClassW(&windowClass);
        window_ = ::CreateWindowExW(0, kWindowClass, L"Korvel Print", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                    instance, nullptr);
    }

    HWND window_ = nullptr;
    HANDLE reader_ = nullptr;
};

} // namespace

std::unique_ptr<BackgroundInput> BackgroundInput::start(JsonLineChannel& channel)
{
    auto input = std::make_unique<Win32Input>(channel);
    if (!input->setUp()) {
        return nullptr;
    }
    return input;
}

} // namespace korvel
