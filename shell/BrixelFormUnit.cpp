#include "BrixelFormUnit.h"

#include "AboutFormUnit.h"
#include "CloseRequest.h"
#include "FixedSize.h"
#include "FormLayout.h"
#include "HTMLUnit.h"
#include "MenuBarKeys.h"
#include "OptionsFormUnit.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>

TBrixelForm::TBrixelForm(TSettingsSource& settings, bool startWorker,
                         std::function<void(int)> workerSleep)
    : View_(new TBrixelView(this)),
      Control_(*this, settings, *this, startWorker, std::move(workerSleep)) {
    setWindowTitle(QStringLiteral("Brixel"));
    // Single, fixed border: no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // No icon of its own: the window shows the application's.
    setCentralWidget(View_);
    CreateMenu();
    new TMenuBarKeys(menuBar(), View_);
    PassCloseRequestsWhileBlocked(this);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    KeepFixedSize(this, true);
    View_->OnPaint = [this] { Control_.FormPaint(); };
    View_->OnScaleChanged = [this](int quarters) { Control_.Game().Rescale(quarters); };
    View_->OnKeyDown = [this](int key) { Control_.FormKeyDown(key); };
    View_->setFocus();

    ApplicationEvents = new TApplicationEvents(Control_, this);

    adjustSize();
    CentreOnScreen();
}

TBrixelForm::~TBrixelForm() {
    // The application events hand Qt's events to the control, which goes
    // before the widgets: no event may reach it on the way out.
    delete ApplicationEvents;
    ApplicationEvents = nullptr;
}

void TBrixelForm::CreateMenu() {
    QMenuBar* bar = menuBar();
    File = bar->addMenu(QStringLiteral("File"));
    NewGame = File->addAction(QStringLiteral("New Game"), this, [this] { NewGameClick(); });
    File->addSeparator();
    Exit = File->addAction(QStringLiteral("Exit"), this, [this] { ExitClick(); });

    Options = bar->addMenu(QStringLiteral("Options"));
    auto* styles = new QActionGroup(this);
    styles->setExclusive(true);
    int tag = 0;
    for (QAction** item : {&Empty, &Grid, &Pool}) {
        static const char* const captions[] = {"Empty", "Lines", "Pool"};
        *item = Options->addAction(QString::fromLatin1(captions[tag]));
        (*item)->setCheckable(true);
        (*item)->setData(tag++);
        styles->addAction(*item);
        QAction* action = *item;
        connect(action, &QAction::triggered, this,
                [this, action] { Control_.EmptyClick(action->data().toInt()); });
    }
    Empty->setChecked(true);
    Options->addSeparator();
    More = Options->addAction(QStringLiteral("More..."), this, [this] { MoreClick(); });

    About = bar->addMenu(QStringLiteral("About"));
    Help = About->addAction(QStringLiteral("Help"), this, [this] { HelpClick(); });
    About->addSeparator();
    AboutBrixel =
        About->addAction(QStringLiteral("About Brixel"), this, [this] { AboutBrixelClick(); });
}

void TBrixelForm::CentreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    // Before the window is shown its frame is unknown and counts as none.
    const QRect area = screen->availableGeometry();
    const QSize framed = frameGeometry().size();
    placedAt_ = area.topLeft() +
                QPoint((area.width() - framed.width()) / 2, (area.height() - framed.height()) / 2);
    // A top-level window's position is that of its frame.
    move(placedAt_);
}

void TBrixelForm::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // The window manager's frame becomes known once it has framed the window;
    // centre again then, unless the window manager placed it elsewhere.
    if (frameCentred_ || !isVisible() || frameGeometry() == geometry()) {
        return;
    }
    frameCentred_ = true;
    if (frameGeometry().topLeft() == placedAt_) {
        CentreOnScreen();
    }
}

void TBrixelForm::SetClientWidth(int width) {
    View_->SetClientSize(width, View_->height());
}

void TBrixelForm::SetClientHeight(int height) {
    View_->SetClientSize(View_->width(), height);
}

void TBrixelForm::ExitClick() {
    close();
}

void TBrixelForm::MoreClick() {
    ShowModalPaused(std::make_unique<TOptionsForm>());
}

void TBrixelForm::HelpClick() {
    // Navigation starts before the window shows, so the page loads meanwhile.
    auto help = std::make_unique<THTMLForm>();
    help->OpenPage(HelpFilePath());
    help->setWindowTitle(QStringLiteral("Help"));
    ShowModalPaused(std::move(help));
}

void TBrixelForm::AboutBrixelClick() {
    ShowModalPaused(std::make_unique<TAboutForm>());
}

void TBrixelForm::ShowModalPaused(std::unique_ptr<QDialog> dialog) {
    Control_.ShowModalPaused([&] {
        SetTransientOwner(dialog.get(), this);
        dialog->exec();
        dialog.reset();
    });
}

void TBrixelForm::EnableMore(bool enabled) {
    if (More->isEnabled() != enabled) {
        More->setEnabled(enabled);
    }
}

void TBrixelForm::CheckStyle(BrixelPoolStyle style) {
    for (QAction* item : {Empty, Grid, Pool}) {
        if (item->data().toInt() == style) {
            item->setChecked(true);
        }
    }
}

void TBrixelForm::FocusMainWindow() {
    if (isVisible()) {
        activateWindow();
    }
}

void TBrixelForm::StartFocusCheck() {
    ApplicationEvents->CheckFocusSoon();
}

void TBrixelForm::EndModalDialogs() {
    RejectModalDialogs();
}

void TBrixelForm::closeEvent(QCloseEvent* event) {
    Control_.FormClose();
    QMainWindow::closeEvent(event);
}
