#pragma once
// A WM_QX_ message as a Qt event: the event type is the message number
// (all of them lie in Qt's user range); a posted event owns its payload.
#include "ui/QXCommandIds.h"
#include "platform/FrameChannel.h"

#include <QEvent>

#include <memory>

// Window-message stand-ins of the main frame (user range, apart from the
// WM_QX_ numbers).
constexpr unsigned WM_QX_APP_COMMAND = 0x7F10;   // wParam: command id
constexpr unsigned WM_QX_APP_CLOSE = 0x7F11;     // close the main frame
// send; 0, 0: the Browser view refreshes its address list
constexpr unsigned WM_QX_URL_HISTORY_CLEARED = 0x8160;
// posted; - / address or file path: opened in the Browser view
constexpr unsigned WM_QX_OPEN_IN_BROWSER = 0x8117;
// sent by the Contents pane once the tree has filled itself
constexpr unsigned WM_QX_TREE_FILLED = 0x8122;
// posted by the print thread; - / the progress dialog or null
constexpr unsigned WM_QX_PRINT_READY = 0x8120;


class QXFrameEvent : public QEvent {
public:
    QXFrameEvent(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
                 std::unique_ptr<QXFramePayload> payload)
        : QEvent(static_cast<QEvent::Type>(msg)), msg(msg), wParam(wParam), lParam(lParam),
          payload(std::move(payload)) {}

    static bool IsFrameMessage(int type) {
        return type >= QEvent::User && type <= QEvent::MaxUser;
    }

    unsigned msg;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    std::unique_ptr<QXFramePayload> payload;
};
// sent by the Program Options dialog's OK: the contents tree takes the
// options' font
constexpr unsigned WM_QX_TREE_FONT = 0x8107;
