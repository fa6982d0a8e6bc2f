#include "app/LumarelApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    lumarel::LumarelApp::setUpApplication();
    lumarel::LumarelApp lumarel;
    return lumarel.run();
}
