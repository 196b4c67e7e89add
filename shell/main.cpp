#include "Application.h"
#include "BrixelFormUnit.h"
#include "BrixelVersion.h"
#include "CommandLine.h"
#include "Exceptions.h"
#include "StoredSettings.h"

#include <cstdio>

int main(int argc, char** argv) {
    // Answered before the application object exists: no display needed.
    if (const auto answer = AnswerCommandLine(argc, argv)) {
        std::fputs(answer->text.c_str(), stdout);
        return answer->exitCode;
    }
    TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Qen Brixel"));
    QApplication::setApplicationVersion(QStringLiteral(BRIXEL_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.pellamor.Brixel"));
    try {
        TStoredSettings settings;
        TBrixelForm form(settings);
        form.show();
        app.exec();
    } catch (const Exception& e) {
        app.ShowExceptionNow(QString::fromStdString(e.Message()));
    } catch (const std::exception& e) {
        app.ShowExceptionNow(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        app.ShowExceptionNow(QString());
    }
    return 0;
}
