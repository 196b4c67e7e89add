#include "Application.h"
#include "BrixelFormUnit.h"
#include "Exceptions.h"
#include "RegInfo.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Qen Brixel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.pellamor.Brixel"));
    try {
        RegInfo settings;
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
