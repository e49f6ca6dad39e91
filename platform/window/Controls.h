// What every control of the window half shares: the object and event types,
// the colour and character-set names a form description may use, and the
// guarded dispatch through which user actions reach the handlers.
#pragma once

#include <QColor>
#include <QObject>
#include <functional>

using TObject = QObject;
using TComponent = QObject;

// A published handler bound to a control's event: void Handler(TObject* Sender).
using TNotifyEvent = std::function<void(TObject* Sender)>;

// The window half's own names. Q_ENUM_NS needs the enums in a namespace,
// which gives the form loader their values by name.
namespace Platform {
Q_NAMESPACE

enum TColor { clBtnFace, clWindowText };
Q_ENUM_NS(TColor)

enum TFontCharset { DEFAULT_CHARSET };
Q_ENUM_NS(TFontCharset)

// The platform's colour for a system colour name.
QColor ColorOf(TColor color);

// Calls event for a message the user caused (a click, a key). An exception
// that escapes the handler stops there and goes to the application object;
// while the handler runs the pointer shows that the program is busy. Events
// a handler triggers from its own code are called directly instead, so that
// their failures travel on to that handler's caller.
void DispatchEvent(const TNotifyEvent& event, TObject* sender);

// Implemented by controls that finish their set-up once the form description
// has given them all their properties and events.
class TLoadable {
public:
    virtual void Loaded() = 0;

protected:
    ~TLoadable() = default;
};

} // namespace Platform
