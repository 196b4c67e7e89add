#pragma once

#include <QObject>

class QMenuBar;
class QWidget;

// The keyboard's way into a menu bar whose menus have no access keys, as on
// the original platform: F10 selects the bar with its first menu highlighted
// (the arrows and Enter then work; Esc, or F10 again, leaves it), and Esc in
// a menu opened from there closes the menu and leaves its title highlighted.
// A menu opened with the mouse gives the keys back to the window when it
// closes: Qt leaves the bar holding the keyboard when Esc closes a menu,
// where it would swallow the game's next Esc and turn its next Down into
// opening a menu.
class TMenuBarKeys : public QObject {
    Q_OBJECT

public:
    // `focusHome` is the widget of the bar's window that has the keyboard
    // whenever the bar does not.
    TMenuBarKeys(QMenuBar* bar, QWidget* focusHome);
    ~TMenuBarKeys() override;

    // F10: into the bar, or out of it when it has the keyboard already.
    void SelectMenuBar();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MenuClosed();

    QMenuBar* bar_;
    QWidget* focusHome_;
    // The bar has the keyboard since F10 selected it, rather than since Qt
    // took it for a menu opened with the mouse.
    bool selectedWithF10_ = false;
};
