#include "App/BrightloomApp.h"
#include "App/ProductionServices.h"
#include "App/SingleInstance.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    quillmark::BrightloomApp::configureApplication(application);

    quillmark::SingleInstance instance(quillmark::SingleInstance::keyForDisplay(qEnvironmentVariable("DISPLAY")));
    if (!instance.claim())
        return 0; // the running one has been asked to show its window

    quillmark::ProductionServices production(instance);
    quillmark::BrightloomApp app(production.services());
    production.installQuitGuard(app);
    production.bringWindowBackAfterRelaunch(app);
    production.pointWelcomeAtTrayIcon(app);
    QObject::connect(&instance, &quillmark::SingleInstance::activationRequested, &app, [&app] {
        app.openMainWindow();
        app.activate();
    });
    app.launch();
    return application.exec();
}
