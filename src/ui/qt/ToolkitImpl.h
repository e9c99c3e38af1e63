#pragma once
// The Qt side of the toolkit (private to src/ui). Objects are kept in a model (rectangles,
// visibility, stacking, states) that is authoritative; Qt widgets are made to match it, and the
// user's changes on a live display flow back into it.
#include "platform/Gdi.h"
#include "ui/Toolkit.h"
#include "ui/qt/Language.h"
#include "ui/resources/Resources.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QPrinter;
class QShortcut;
class QSocketNotifier;

namespace ui {

class Canvas;
class WindowWidget;

struct MenuState {
    std::string templateName;
    std::vector<MenuItem> items;             // the template's items with their current states
    std::map<std::string, QAction*> actions; // by upper-cased item name
    std::vector<QShortcut*> shortcuts;
    QMenuBar* bar = nullptr;
};

struct Object {
    enum class Kind { Window, Control, Bitmap };
    Kind kind = Kind::Window;
    Handle handle = 0;
    std::string name;  // control name, or the form name
    std::string form;  // the form of the window (controls: of their window)
    Handle window = 0; // controls: their window; windows: themselves
    ControlKind control = ControlKind::Static;
    FormStyle style;
    bool acceptsFiles = false;
    bool raisesKeys = false;
    bool raisesWheel = false;

    QPointer<QWidget> widget; // window: the top-level widget; control: its widget
    Canvas* canvas = nullptr; // presents `surface` (windows and picture boxes)
    platform::Surface surface;
    platform::Handle gdiBitmap = 0; // bitmap objects: their surface lives in the Gdi

    FontSpec font;
    ColorRef back = 0xF0F0F0;
    ColorRef fore = 0x000000;
    Rect rect; // window: outer rectangle on the screen; control: rectangle in the client area
    bool visible = false;
    bool minimised = false;
    bool topMost = false;
    bool enabled = true;
    int listHeight = 0;           // combo: requested height of the list
    std::vector<Handle> controls; // window: in template order (earlier lies above)
    Handle defaultButton = 0;     // window: the button Enter presses
    std::optional<MenuState> menu;

    // What the program asked Qt for and Qt may still report back later, late and more than once
    // (window systems answer asynchronously): such reports are not the user's doing.
    struct Request {
        QRect geometry;
        std::int64_t atMs = 0;
    };
    std::deque<Request> requestedGeometry;
    int reassertions = 0; // times the model's geometry was asked for again since the last request
    std::int64_t stateRequestMs = -1000000; // when the program last minimised or restored it

    int dcCount = 0; // DCs handed out and not released

    bool modalRunning = false;
    bool modalEnded = false;
    int modalResult = 0;

    // The program's text behind what the widget shows translated (ui/qt/Language.h).
    std::optional<std::string> shownSource;
    QString shownText;
};

class Toolkit::Impl {
public:
    Impl(Toolkit& owner, Desk& desk, std::unique_ptr<QApplication> app,
         std::unique_ptr<Desk> ownedDesk);
    ~Impl();

    Toolkit& tk;
    std::unique_ptr<QApplication> app; // only when the toolkit made it (live)
    std::unique_ptr<Desk> ownedDesk;   // the live desk
    Desk& desk;
    platform::Gdi gdi;
    ShownTexts texts; // the language of what the widgets and surfaces show

    std::map<std::string, FormTemplate> forms; // by upper-cased name
    std::map<std::string, MenuTemplate> menus;
    std::map<std::string, std::vector<MenuItem>> popupStates;

    std::map<Handle, std::unique_ptr<Object>> objects;
    Handle nextHandle = 1001;
    std::vector<Handle> zOrder; // windows, back to front
    Handle focusModel = 0;
    Handle foregroundModel = 0;

    std::deque<Event> queue;
    std::function<void(Event&)> procedure;
    int beeps = 0;
    std::int64_t lastPresentCheck = 0;
    std::uint64_t lastPresentedWrites = 0;

    // Descriptors that wake the waits (Toolkit::wakeOn), by descriptor.
    struct Waker {
        std::unique_ptr<QSocketNotifier> notifier;
        std::string source;
        std::function<void()> drain;
    };
    std::map<int, Waker> wakers;
    bool dialogsRefused = false;       // the program ends: every dialog returns as cancelled
    std::unique_ptr<QPrinter> printer; // made at the first print
    void woken(int fd);

    // Keys held down, as the live desk's key tracker saw them (virtual-key codes).
    std::map<int, bool> keysDown;

    // ---- objects ----
    Object* find(Handle h);
    const Object* find(Handle h) const;
    Object& get(Handle h); // throws std::invalid_argument
    const Object& get(Handle h) const;
    Object& window(Handle h);                // a window, or the window of a control
    Handle handleOf(const QWidget* w) const; // nearest registered widget up the parents
    Handle add(std::unique_ptr<Object> o);

    // ---- windows ----
    Handle createWindow(const FormTemplate& form);
    void createControl(Object& win, const ControlTemplate& t);
    void destroyWindow(Handle h);
    int menuBarHeight(const Object& win) const;
    int decorationTop(const Object& win) const; // frame + caption + menu
    int frameX(const Object& win) const;
    int frameY(const Object& win) const;
    int captionY(const Object& win) const;
    Rect clientOf(const Object& win) const; // screen position and size of the client area
    void applyGeometry(Object& win);
    void applyControlGeometry(Object& c);
    void applyFlags(Object& win);
    void setTabOrder(const Object& win);
    bool enterPressed(Handle window);
    void toFront(Handle window);
    Handle modelWindowAt(Point p) const;
    Handle modelFocus() const;

    // ---- from Qt ----
    void userResized(Handle window, QSize clientWithMenu);
    void reassertLater(Handle window);
    void userMoved(Handle window, QPoint clientWithMenuTopLeft);
    void stateChanged(Handle window, bool minimised);
    void activated(Handle window);

    // ---- menus ----
    void buildMenu(Object& win, const MenuTemplate& t);
    MenuItem* findItem(std::vector<MenuItem>& items, std::string_view name);
    const MenuItem* findItem(const std::vector<MenuItem>& items, std::string_view name) const;
    void syncAction(Object& win, const MenuItem& item);
    void menuTriggered(Handle window, const std::string& item);
    void acceleratorPressed(Handle window, const std::string& item, Accelerator accel);
    std::vector<MenuItem>& popupItems(std::string_view menuTemplate);

    // ---- events ----
    void queueEvent(EventKind kind, Handle window, Handle control, std::string source,
                    std::vector<std::string> files = {});
    // <FORM>_KEYDOWN; a held key adds no second event while one of it still waits.
    void queueKey(Handle window, int vkCode, bool repeated);
    // Ctrl+Q, Ctrl+W and F1 in windows that raise no keys, whatever control has the focus.
    void addStandardKeys(Object& win);
    void standardKeyPressed(Handle window, int vkCode);
    void queueWheel(Handle window, int notches); // one <FORM>_WHEEL per notch
    bool deliverOne(Handle onlyWindow, const std::function<void(Event&)>& proc);
    void pump(); // let Qt run, present surfaces drawn through DCs
    // Waits up to ms for Qt; at once while an event (of onlyWindow, when given) is queued.
    bool waitIdle(int ms, Handle onlyWindow = 0);
    bool hasEventFor(Handle onlyWindow) const;

    // ---- drawing ----
    platform::Surface& surfaceOf(Handle h);
    void present(Handle h);
    void presentHeldDCs();
    void drawTextInto(Handle target, int x, int y, std::string_view text, ColorRef colour,
                      DrawMode mode);
    void drawLabels(platform::Surface& s, const resources::ResourceBitmap& resource);
    QImage imageOf(Handle h);
    Handle adoptBitmap(platform::Surface s);
};

// Fonts: the system's font names on the fonts we ship with.
QFont qfontFor(const FontSpec& spec);
// Line height (ascent + descent) and ascent in whole pixels, rounded once from the exact values
// (IPAPGothic at 15 pixels: 16).
int lineHeight(const QFont& f);
int ascentOf(const QFont& f);
QString qs(std::string_view s);
std::string str(const QString& s);
QColor qcolour(ColorRef c);

// A control's widget as an edit box, a text box or a combo box, or null when it is another.
QLineEdit* lineEdit(const Object& o);
QPlainTextEdit* textEdit(const Object& o);
QComboBox* combo(const Object& o);

} // namespace ui
