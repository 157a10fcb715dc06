// A Qt plug-in library that is no plug-in of the program's: its root object gives no table.
#include <QObject>
#include <QtPlugin>

class PlainPlugin : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.photocutout.tests.PlainPlugin/1")
};

#include "plain_plugin.moc"
