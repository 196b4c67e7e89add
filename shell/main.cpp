/*
 * Answers a command line that needs no window and returns its exit code; otherwise runs the main
 * form's event loop until it ends, showing any exception that escapes to here.
 */
#include "Application.h"
#include "BrixelFormUnit.h"
#include "BrixelTexts.h"
#include "BrixelVersion.h"
#include "CommandLine.h"
#include "RegInfo.h"

#include <cstdio>

int main(int argc, char** argv) {
    // Answered before the application object exists: no display needed.
    if (const auto answer = AnswerCommandLine(argc, argv)) {
        std::fputs(answer->text.c_str(), stdout);
        return answer->exitCode;
    }
    TApplication app(argc, argv);
    app.SetTitle(QString::fromUtf8(BrixelText::ApplicationTitle));
    QApplication::setApplicationVersion(QStringLiteral(BRIXEL_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.pellamor.Brixel"));
    try {
        RegInfo settings;
        TBrixelForm form(settings);
        form.show();
        app.exec();
    } catch (...) {
        // Unwinding has already destroyed the form and then the settings; only the application
        // object is left to show the message, and the exit code is still 0.
        app.ShowExceptionNow(QString::fromStdString(MessageOf(std::current_exception())));
    }
    return 0;
}
