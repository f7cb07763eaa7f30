// A plugin a user could plant in the program folder (platformthemes/): the key of the theme Qt
// picks on a GNOME desktop. Loading it writes the file named by PLANTADO_MARCADOR, and nothing else.
#include <QObject>

#include <cstdio>
#include <cstdlib>

namespace {
__attribute__((constructor)) void carregado()
{
    if (const char* marcador = std::getenv("PLANTADO_MARCADOR"))
        if (FILE* f = std::fopen(marcador, "w")) {
            std::fputs("carregado\n", f);
            std::fclose(f);
        }
}
} // namespace

class Plantado : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformThemeFactoryInterface.5.1" FILE "plantado.json")
};

#include "Plantado.moc"
