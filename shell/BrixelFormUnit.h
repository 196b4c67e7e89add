#pragma once

#include "ApplicationEvents.h"
#include "BrixelControl.h"
#include "BrixelThread.h"
#include "BrixelView.h"

#include <QMainWindow>

#include <array>
#include <memory>

class QAction;
class QDialog;
class QMenu;

// The main window over Qt Widgets: its menu, its client area and its
// dialogs. What it does with them is the control's to decide; this window
// maps Qt's events onto it and shows what it decides.
class TBrixelForm : public QMainWindow, private BrixelFrontEnd {
    Q_OBJECT

public:
    // Tests pass startWorker false to drive the fall themselves, or replace
    // the worker's sleep after a tick (workerSleep) to watch it.
    explicit TBrixelForm(TSettingsStore& settings, bool startWorker = true,
                         std::function<void(int)> workerSleep = nullptr);
    ~TBrixelForm() override;

    BrixelControl& Control() { return Control_; }
    BrixelGame& Game() { return Control_.Game(); }
    const std::shared_ptr<TThreadHandle>& Worker() const { return Worker_.Handle(); }
    TBrixelView& View() { return *View_; }
    TApplicationEvents& Events() { return *ApplicationEvents; }

    // The window the game paints on.
    TCanvas& Canvas() override { return View_->Canvas(); }
    void Update() override { View_->FlushPendingNow(); }
    int ClientWidth() const override { return View_->width(); }
    int ClientHeight() const override { return View_->height(); }
    void SetClientWidth(int width) override;
    void SetClientHeight(int height) override;

    // The menu's handlers that open Qt's own dialogs, as the control asks;
    // the others go straight to the control.
    void NewGameClick() { Control_.NewGameClick(); }
    void MoreClick() override;
    void HelpClick() override;
    void AboutBrixelClick() override;
    // Shows the dialog modally with a running game paused, as the control
    // rules, and destroys it afterwards, also when showing it throws.
    void ShowModalPaused(std::unique_ptr<QDialog> dialog);

    // Menu.
    QMenu* File;
    QAction* NewGame;
    QAction* Exit;
    QMenu* Options;
    QAction* Empty;
    QAction* Grid; // the "Lines" item, named as the menu's design names it
    QAction* Pool;
    QAction* More;
    QMenu* About;
    QAction* Help;
    QAction* AboutBrixel;

protected:
    void closeEvent(QCloseEvent* event) override; // FormClose
    void moveEvent(QMoveEvent* event) override;

private:
    // What the control asks of the window.
    TFontEngine& Text() override;
    TSettingsStore& Settings() override { return Settings_; }
    void EnableItem(BrixelCommand item, bool enabled) override;
    void CheckStyle(BrixelPoolStyle style) override;
    void EndModalDialogs() override;
    void Close() override { close(); }
    void FocusMainWindow() override;
    void StartFocusCheck() override;

    void CreateMenu();
    // Centres the window with its frame on the primary screen.
    void CentreOnScreen();

    TBrixelView* View_; // before Control_: the game sizes it while being made
    TSettingsStore& Settings_;
    BrixelControl Control_;
    BrixelWorker Worker_; // after Control_: it ends before the game goes
    std::array<QAction*, cmAboutBrixel + 1> items_{}; // by command
    TApplicationEvents* ApplicationEvents;
    QPoint placedAt_;
    bool frameCentred_ = false;
};
