#pragma once

#include <QApplication>
#include <QString>

// The application object: its title is the caption of the default exception
// box, which shows any error that escapes an event handler; the program then
// goes on.
class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);

    void SetTitle(const QString& title) { title_ = title; }

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the error after the failing handler has returned.
    void ShowException(const QString& message);
    // Shows it now; for errors at start-up, outside the event loop.
    void ShowExceptionNow(const QString& message) const;

    // Tests intercept the box here instead of showing it.
    std::function<void(const QString&)> ExceptionShown;

private:
    QString title_;
};

TApplication* Application();
