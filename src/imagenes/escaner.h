#pragma once
// Scanners through SANE. The calls block while the device works, so the window runs them on a
// thread of its own (escaneaFuera). SANE is opened and closed around each call, and the calls
// of the process go one at a time.

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace imagenes {

struct Dispositivo {
    QString nombre;      // SANE device name, "test:0"
    QString descripcion; // vendor and model
};

// What is asked of the device; empty or 0 keeps the device's own setting.
struct OpcionesEscaneo {
    QString dispositivo; // empty: the first device found
    QString origen;      // "source": "Flatbed", "Automatic Document Feeder", ...
    QString modo;        // "mode": "Lineart", "Gray", "Color", ...
    int resolucion = 0;  // dots per inch
};

// The choices a device offers, for the source-selection dialog.
struct OpcionesDispositivo {
    QStringList origenes, modos;
    QList<int> resoluciones; // a few choices within the device's range
    QString origen, modo;
    int resolucion = 0;
};

QString sinEscaner(); // "No dispone de ningún escaner o dispositivo conectado"

// The devices SANE finds; empty with the message when none.
QList<Dispositivo> dispositivos(QString *error);
// The device's choices; false with the message when it cannot be opened.
bool opcionesDe(const QString &device, OpcionesDispositivo *out, QString *error);

// True when the source is a document feeder (it delivers pages until it is empty).
bool esAlimentador(const QString &source);

struct ResultadoEscaneo {
    int paginas = 0;
    QString error; // why it stopped early or did not start; empty when all went well
};

// Scans: one page from a flatbed, every page from a feeder until it is empty. Each page is
// handed to `pagina` (on the scanning thread); returning false stops the scan with that page.
ResultadoEscaneo escanea(const OpcionesEscaneo &options, const std::function<bool(const QImage &)> &pagina);

// Runs escanea on a thread of its own while the caller's event loop goes on, and hands each
// page to `mostrar` on the caller's thread. With a TIFF path every page is also written to that
// file (several pages; the file appears only when at least one page arrived).
ResultadoEscaneo escaneaFuera(const OpcionesEscaneo &options, const QString &tiffPath,
                              const std::function<void(const QImage &)> &mostrar);

// Runs work on a thread of its own while the caller's event loop goes on.
void fueraDelHilo(const std::function<void()> &work);

} // namespace imagenes
