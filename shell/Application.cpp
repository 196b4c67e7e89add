#include "Application.h"

#include "BrixelIcon.h"
#include "BrixelTexts.h"
#include "DirectTarget.h"
#include "FormLayout.h"
#include "QtPlatform.h"

#include <QIcon>
#include <QMessageBox>
#include <QTimer>

namespace {

// Runs before Qt connects to its window system.
int& BeforeWindowSystem(int& argc) {
    ChooseX11Transport();
    return argc;
}

} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(BeforeWindowSystem(argc), argv) {
    InstallQtPlatform();
    // One icon for the whole application, as on the original platform: every
    // window without one of its own, dialogs and the exception box included,
    // shows it.
    setWindowIcon(BrixelIcon());
}

TApplication* Application() {
    return qobject_cast<TApplication*>(QCoreApplication::instance());
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(QString::fromStdString(MessageOf(std::current_exception())));
    }
    return true;
}

void TApplication::ShowException(const QString& message) {
    // Not from inside the failing paint or key handler: a zero-delay shot
    // runs the box from the event loop.
    QTimer::singleShot(0, this, [this, message] { ShowExceptionNow(message); });
}

void TApplication::ShowExceptionNow(const QString& message) const {
    if (ExceptionShown) {
        ExceptionShown(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, title_, message, QMessageBox::Ok);
    // Above the dialog that is open, else above the main window.
    QWidget* owner = QApplication::activeModalWidget();
    SetTransientOwner(&box, owner ? owner : MainForm());
    box.exec();
}
