#pragma once

#include "ApplicationEvents.h"
#include "BrixelGame.h"
#include "BrixelView.h"
#include "CustomForm.h"
#include "SettingsSource.h"
#include "Thread.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QDialog;
class QMenu;

// The main window: owns the game, starts the worker that paces it, turns
// menu commands and keys into the game's commands, and pauses a running game
// while the application is inactive or one of its dialogs is open.
class TBrixelForm : public QMainWindow, public TCustomForm {
    Q_OBJECT

public:
    // Tests pass startWorker false to drive the fall themselves, or replace
    // the worker's sleep after a tick (workerSleep) to watch it.
    explicit TBrixelForm(TSettingsSource& settings, bool startWorker = true,
                         std::function<void(int)> workerSleep = nullptr);
    ~TBrixelForm() override;

    BrixelGame& Game() { return Game_; }
    // What the window keeps of its worker: enough to stop it and see it end.
    const std::shared_ptr<TThreadHandle>& Worker() const { return Thread; }
    TBrixelView& View() { return *View_; }
    TApplicationEvents& Events() { return *ApplicationEvents; }

    // The owner window the game paints to.
    TCanvas& Canvas() override { return View_->Canvas(); }
    void Update() override { View_->FlushPendingNow(); }
    int ClientWidth() const override { return View_->width(); }
    int ClientHeight() const override { return View_->height(); }
    void SetClientWidth(int width) override;
    void SetClientHeight(int height) override;

    // Handlers.
    void FormPaint();
    void FormKeyDown(int key);
    void NewGameClick();
    void ExitClick();
    void EmptyClick(QAction* item);
    void MoreClick();
    void HelpClick();
    void AboutBrixelClick();
    void ApplicationEventsActivate();
    void ApplicationEventsDeactivate();
    void ApplicationEventsIdle();
    void ApplicationEventsMessage(TMessage& message, bool& handled);

    // Shows the dialog modally with a running game paused, and destroys it
    // afterwards, also when showing it throws.
    void ShowModalPaused(std::unique_ptr<QDialog> dialog);

    // Menu.
    QMenu* File;
    QAction* NewGame;
    QAction* Exit;
    QMenu* Options;
    QAction* Empty;
    QAction* Grid;
    QAction* Pool;
    QAction* More;
    QMenu* About;
    QAction* Help;
    QAction* AboutBrixel;

protected:
    void closeEvent(QCloseEvent* event) override; // FormClose
    void moveEvent(QMoveEvent* event) override;

private:
    void CreateMenu();
    // Centres the window with its frame on the primary screen.
    void CentreOnScreen();
    void Pause(BrixelGameState state);
    void Resume();

    TBrixelView* View_; // before Game_: the game sizes it while being made
    BrixelGame Game_;
    TApplicationEvents* ApplicationEvents;
    QAction* checkedStyle_;
    QPoint placedAt_;
    bool frameCentred_ = false;
    // The worker deletes itself; the window keeps only what it needs to stop
    // it and to wait for its end before the game goes.
    std::shared_ptr<TThreadHandle> Thread;
};
