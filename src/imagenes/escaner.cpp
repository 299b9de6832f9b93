/*
 * Drives scanners through the SANE library. Each public call creates a Sesion, which takes a
 * process-wide mutex and initialises SANE, and usually an Aparato, which opens one device handle;
 * both are released when the call returns. Aparato finds options by name and reads or sets the
 * source, mode and resolution, converting fixed-point values where needed. escanea sets those
 * options, then starts, reads and converts pages in a loop, handing each page to a callback;
 * leeImagen gathers every frame of a page, and construye turns the bytes into a QImage.
 * escaneaFuera runs escanea on a worker thread through fueraDelHilo, can append each page to a
 * TIFF writer, and posts each page back to the caller's thread.
 */
#include "escaner.h"

#include "picture.h"
#include "tiffpages.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <sane/sane.h>
#include <sane/saneopts.h>

namespace imagenes {

namespace {

// The mutex is a function-local static, created on first use. Every Sesion locks it, so SANE
// sessions from different threads run one after another.
std::mutex &saneLock()
{
    static std::mutex m;
    return m;
}

// The scanner's state in Spanish; the library's own words (English) go to the log.
QString estado(SANE_Status st)
{
    // Every status that reaches here is logged, including those shown only with the generic
    // message.
    qWarning("SANE: %s", sane_strstatus(st));
    switch (st) {
    case SANE_STATUS_DEVICE_BUSY:
        return QStringLiteral("está ocupado");
    case SANE_STATUS_JAMMED:
        return QStringLiteral("se ha atascado el papel");
    case SANE_STATUS_NO_DOCS:
        return QStringLiteral("no hay documentos en el alimentador");
    case SANE_STATUS_COVER_OPEN:
        return QStringLiteral("la tapa está abierta");
    case SANE_STATUS_IO_ERROR:
        return QStringLiteral("error de comunicación con el escáner");
    case SANE_STATUS_NO_MEM:
        return QStringLiteral("no queda memoria");
    case SANE_STATUS_ACCESS_DENIED:
        return QStringLiteral("no hay permiso para usarlo");
    case SANE_STATUS_CANCELLED:
        return QStringLiteral("se ha cancelado");
    case SANE_STATUS_UNSUPPORTED:
    case SANE_STATUS_INVAL:
        return QStringLiteral("no admite lo pedido");
    default:
        return QStringLiteral("no responde como se esperaba");
    }
}

// SANE opened for one call (the configuration is read afresh each time) and closed after it.
class Sesion {
public:
    // The lock is taken in the initialiser list, before sane_init, so a Sesion on another thread
    // waits here until the current one is destroyed.
    Sesion() : lock_(saneLock())
    {
        SANE_Int version = 0;
        status_ = sane_init(&version, nullptr);
    }
    ~Sesion()
    {
        // sane_exit runs only when sane_init succeeded. The mutex is released afterwards, when
        // lock_ is destroyed after this body.
        if (ok())
            sane_exit();
    }
    bool ok() const { return status_ == SANE_STATUS_GOOD; }

private:
    std::unique_lock<std::mutex> lock_;
    SANE_Status status_;
};

class Aparato {
public:
    // The handle is closed only when sane_open set it.
    ~Aparato()
    {
        if (h_)
            sane_close(h_);
    }
    SANE_Status abre(const QString &name)
    {
        return sane_open(name.toLocal8Bit().constData(), &h_);
    }
    SANE_Handle h() const { return h_; }

    // The option's number and descriptor, or 0 when the device has none of that name.
    int indice(const char *name, const SANE_Option_Descriptor **out) const
    {
        // Option 0 of a SANE device holds the number of options, itself included, so named options
        // are searched from 1 to count-1, one by one on each call.
        SANE_Int count = 0;
        if (sane_control_option(h_, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
            return 0;
        for (int i = 1; i < count; ++i) {
            const SANE_Option_Descriptor *d = sane_get_option_descriptor(h_, i);
            if (d && d->name && std::strcmp(d->name, name) == 0) {
                *out = d;
                // 0 doubles as "not found", because option 0 is the count and never a named
                // option.
                return i;
            }
        }
        return 0;
    }

    QString texto(const char *name) const
    {
        const SANE_Option_Descriptor *d = nullptr;
        const int i = indice(name, &d);
        if (!i || d->type != SANE_TYPE_STRING || !SANE_OPTION_IS_ACTIVE(d->cap))
            return QString();
        // The buffer has one extra zero byte, so the string stays terminated even when the device
        // fills all d->size bytes. It has at least 1 byte when the size is 0.
        QByteArray buffer(std::max<SANE_Int>(d->size, 1) + 1, '\0');
        if (sane_control_option(h_, i, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) != SANE_STATUS_GOOD)
            return QString();
        return QString::fromLocal8Bit(buffer.constData());
    }

    QStringList lista(const char *name) const
    {
        const SANE_Option_Descriptor *d = nullptr;
        const int i = indice(name, &d);
        QStringList out;
        if (!i || d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST ||
            !SANE_OPTION_IS_ACTIVE(d->cap))
            return out;
        // SANE ends the list of strings with a null pointer.
        for (const SANE_String_Const *s = d->constraint.string_list; s && *s; ++s)
            out << QString::fromLocal8Bit(*s);
        return out;
    }

    void ponTexto(const char *name, const QString &value)
    {
        const SANE_Option_Descriptor *d = nullptr;
        const int i = indice(name, &d);
        // An empty value keeps the device's setting. Inactive or read-only options are skipped
        // without a message.
        if (value.isEmpty() || !i || d->type != SANE_TYPE_STRING || !SANE_OPTION_IS_SETTABLE(d->cap) ||
            !SANE_OPTION_IS_ACTIVE(d->cap))
            return;
        QByteArray buffer = value.toLocal8Bit();
        // SANE reads a buffer of the option's full size, so the string is padded with zeros up to
        // that size, and never shorter than the string plus its terminator. For example, "Gray"
        // with d->size 32 gives 32 bytes.
        buffer.resize(std::max<qsizetype>(d->size, buffer.size() + 1), '\0');
        // a value the device does not offer leaves its own setting
        sane_control_option(h_, i, SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
    }

    int resolucion() const
    {
        const SANE_Option_Descriptor *d = nullptr;
        const int i = indice(SANE_NAME_SCAN_RESOLUTION, &d);
        SANE_Word w = 0;
        // Only a resolution held in a single word is read; an option holding several words reads
        // as 0, as does a failed read.
        if (!i || d->size != sizeof(SANE_Word) ||
            sane_control_option(h_, i, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD)
            return 0;
        // Fixed-point values are converted with SANE_UNFIX and rounded by adding 0.5, so 299.99
        // becomes 300.
        return d->type == SANE_TYPE_FIXED ? int(SANE_UNFIX(w) + 0.5) : int(w);
    }

    void ponResolucion(int dpi)
    {
        const SANE_Option_Descriptor *d = nullptr;
        const int i = indice(SANE_NAME_SCAN_RESOLUTION, &d);
        if (dpi <= 0 || !i || d->size != sizeof(SANE_Word) || !SANE_OPTION_IS_SETTABLE(d->cap))
            return;
        // A fixed-point option takes the value shifted 16 bits, so 300 dpi is written as 300 <<
        // 16.
        SANE_Word w = d->type == SANE_TYPE_FIXED ? SANE_FIX(dpi) : SANE_Word(dpi);
        sane_control_option(h_, i, SANE_ACTION_SET_VALUE, &w, nullptr);
    }

    QList<int> resoluciones() const
    {
        const SANE_Option_Descriptor *d = nullptr;
        QList<int> out;
        if (!indice(SANE_NAME_SCAN_RESOLUTION, &d))
            return out;
        auto value = [d](SANE_Word w) { return d->type == SANE_TYPE_FIXED ? int(SANE_UNFIX(w) + 0.5) : int(w); };
        if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
            // word_list[0] holds the number of values that follow it.
            for (int k = 1; k <= d->constraint.word_list[0]; ++k)
                out << value(d->constraint.word_list[k]);
        } else if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
            const int lo = value(d->constraint.range->min), hi = value(d->constraint.range->max);
            // For a range, the common values within min..max are offered; 75 to 600 gives 75, 100,
            // 150, 200, 300, 400, 600. Other constraint types give an empty list.
            for (int dpi : {50, 75, 100, 150, 200, 300, 400, 600, 1200})
                if (dpi >= lo && dpi <= hi)
                    out << dpi;
        }
        return out;
    }

private:
    SANE_Handle h_ = nullptr;
};

// The first device found, or empty.
QString primero()
{
    const SANE_Device **list = nullptr;
    // SANE_FALSE also lists devices that are not local, so the first one found may be on the
    // network.
    if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list || !list[0])
        return QString();
    return QString::fromLocal8Bit(list[0]->name);
}

// One picture built from the frames SANE delivered (grey, colour, or three colour planes).
QImage construye(const SANE_Parameters &p, const QByteArray &grey, const QByteArray (&planes)[3], bool separate)
{
    const int w = p.pixels_per_line;
    const int bpl = p.bytes_per_line;
    // With separate planes, the red plane decides the number of lines.
    const QByteArray &main = separate ? planes[0] : grey;
    if (w <= 0 || bpl <= 0)
        return QImage();
    // p.lines is negative when the device does not know it, and then the line count comes from the
    // bytes received. Otherwise it is capped by them: 1000 lines expected, a bpl of 2550 and
    // 1,275,000 bytes received give 500 lines.
    const int lines = p.lines > 0 ? std::min<qsizetype>(p.lines, main.size() / bpl) : int(main.size() / bpl);
    if (lines <= 0)
        return QImage();
    // index counts channels, not pixels: in RGB, pixel x has its channels at 3x, 3x+1 and 3x+2. At
    // depth 1 the first pixel is the high bit. At depth 16 the value is read in the machine's byte
    // order and reduced to 8 bits by keeping the high byte, so 0xABCD becomes 0xAB.
    auto sample = [&](const QByteArray &data, int y, int index) -> int {
        const auto *line = reinterpret_cast<const uchar *>(data.constData()) + qsizetype(y) * bpl;
        if (p.depth == 1) // one bit a colour channel
            return (line[index >> 3] >> (7 - (index & 7))) & 1 ? 255 : 0;
        if (p.depth == 16) {
            quint16 v;
            std::memcpy(&v, line + 2 * index, 2);
            return v >> 8;
        }
        return line[index];
    };
    if (separate) {
        // Each plane must hold every line; a short green or blue plane gives a null picture.
        for (const QByteArray &plane : planes)
            if (plane.size() < qsizetype(lines) * bpl)
                return QImage();
        QImage out(w, lines, QImage::Format_RGB32);
        for (int y = 0; y < lines; ++y) {
            auto *d = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (int x = 0; x < w; ++x)
                d[x] = qRgb(sample(planes[0], y, x), sample(planes[1], y, x), sample(planes[2], y, x));
        }
        return out;
    }
    if (p.format == SANE_FRAME_GRAY && p.depth == 1) {
        // a set bit is black
        QImage out(w, lines, QImage::Format_Mono);
        // Format_Mono, like SANE, puts the first pixel in the high bit, so rows are copied byte
        // for byte. Each copy takes the shorter of the two row lengths, because QImage pads its
        // rows.
        out.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        for (int y = 0; y < lines; ++y)
            std::memcpy(out.scanLine(y), main.constData() + qsizetype(y) * bpl,
                        size_t(std::min<qsizetype>(bpl, out.bytesPerLine())));
        return out;
    }
    // Grey at depth 8 or 16 becomes an 8-bit grey picture through sample.
    if (p.format == SANE_FRAME_GRAY) {
        QImage out = nuevaGris256(w, lines);
        for (int y = 0; y < lines; ++y) {
            uchar *d = out.scanLine(y);
            for (int x = 0; x < w; ++x)
                d[x] = uchar(sample(main, y, x));
        }
        return out;
    }
    if (p.format == SANE_FRAME_RGB) {
        QImage out(w, lines, QImage::Format_RGB32);
        for (int y = 0; y < lines; ++y) {
            auto *d = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (int x = 0; x < w; ++x)
                d[x] = qRgb(sample(main, y, 3 * x), sample(main, y, 3 * x + 1), sample(main, y, 3 * x + 2));
        }
        return out;
    }
    // Any other frame format gives a null picture, which leeImagen reports as unsupported.
    return QImage();
}

// Reads one page (every frame of it); the scan is already started.
SANE_Status leeImagen(SANE_Handle h, QImage *out)
{
    QByteArray grey;
    QByteArray planes[3];
    bool separate = false;
    SANE_Parameters p{};
    // Data is read in blocks of up to 64 KiB.
    std::vector<SANE_Byte> buffer(64 * 1024);
    // The caller has already started the first frame. A three-pass colour scan needs sane_start
    // again for each following frame.
    for (bool first = true;; first = false) {
        if (!first) {
            const SANE_Status st = sane_start(h);
            if (st != SANE_STATUS_GOOD)
                return st;
        }
        // The parameters are read again for each frame, because the frame format changes from red
        // to green to blue.
        const SANE_Status ps = sane_get_parameters(h, &p);
        if (ps != SANE_STATUS_GOOD)
            return ps;
        QByteArray data;
        for (;;) {
            SANE_Int len = 0;
            const SANE_Status st = sane_read(h, buffer.data(), SANE_Int(buffer.size()), &len);
            // EOF ends this frame, not the scan.
            if (st == SANE_STATUS_EOF)
                break;
            if (st != SANE_STATUS_GOOD)
                return st;
            data.append(reinterpret_cast<const char *>(buffer.data()), len);
        }
        switch (p.format) {
        case SANE_FRAME_RED:
            planes[0] = data;
            separate = true;
            break;
        case SANE_FRAME_GREEN:
            planes[1] = data;
            separate = true;
            break;
        case SANE_FRAME_BLUE:
            planes[2] = data;
            separate = true;
            break;
        default:
            grey = data;
            break;
        }
        // construye receives the parameters of the last frame read, and with separate planes it
        // reads all three planes using those dimensions.
        if (p.last_frame)
            break;
    }
    *out = construye(p, grey, planes, separate);
    // A null result is reported as unsupported, which estado shows as "no admite lo pedido".
    return out->isNull() ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_GOOD;
}

} // namespace

QString sinEscaner()
{
    return QStringLiteral("No dispone de ningún escaner o dispositivo conectado");
}

QList<Dispositivo> dispositivos(QString *error)
{
    Sesion s;
    QList<Dispositivo> out;
    const SANE_Device **list = nullptr;
    // A failed initialisation or listing gives an empty list and the no-scanner message, the same
    // as when no device is found.
    if (s.ok() && sane_get_devices(&list, SANE_FALSE) == SANE_STATUS_GOOD && list)
        for (int i = 0; list[i]; ++i)
            out << Dispositivo{QString::fromLocal8Bit(list[i]->name),
                               QStringLiteral("%1 %2").arg(QString::fromLocal8Bit(list[i]->vendor),
                                                           QString::fromLocal8Bit(list[i]->model))};
    if (out.isEmpty() && error)
        *error = sinEscaner();
    return out;
}

bool opcionesDe(const QString &device, OpcionesDispositivo *out, QString *error)
{
    Sesion s;
    Aparato a;
    // A failed initialisation is reported as SANE_STATUS_INVAL.
    const SANE_Status st = s.ok() ? a.abre(device) : SANE_STATUS_INVAL;
    if (st != SANE_STATUS_GOOD) {
        if (error)
            *error = QStringLiteral("No se puede abrir el escáner %1: %2").arg(device, estado(st));
        return false;
    }
    out->origenes = a.lista(SANE_NAME_SCAN_SOURCE);
    out->modos = a.lista(SANE_NAME_SCAN_MODE);
    out->resoluciones = a.resoluciones();
    out->origen = a.texto(SANE_NAME_SCAN_SOURCE);
    out->modo = a.texto(SANE_NAME_SCAN_MODE);
    out->resolucion = a.resolucion();
    return true;
}

bool esAlimentador(const QString &source)
{
    for (const char *word : {"adf", "feeder", "alimentador", "duplex"})
        if (source.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

ResultadoEscaneo escanea(const OpcionesEscaneo &options, const std::function<bool(const QImage &)> &pagina)
{
    ResultadoEscaneo r;
    Sesion s;
    if (!s.ok()) {
        r.error = sinEscaner();
        return r;
    }
    const QString device = options.dispositivo.isEmpty() ? primero() : options.dispositivo;
    if (device.isEmpty()) {
        r.error = sinEscaner();
        return r;
    }
    // Declared after the Sesion, so the device is closed before sane_exit runs and before the lock
    // is released.
    Aparato a;
    if (const SANE_Status st = a.abre(device); st != SANE_STATUS_GOOD) {
        r.error = QStringLiteral("No se puede abrir el escáner %1: %2").arg(device, estado(st));
        return r;
    }
    // The source is set first, because in SANE setting one option can change which other options
    // are active and what they allow.
    a.ponTexto(SANE_NAME_SCAN_SOURCE, options.origen);
    a.ponTexto(SANE_NAME_SCAN_MODE, options.modo);
    a.ponResolucion(options.resolucion);
    // Whether this is a feeder is judged from the source the device reports after setting it, not
    // from the one asked for.
    const bool feeder = esAlimentador(a.texto(SANE_NAME_SCAN_SOURCE));
    // The resolution is read back after being set and is used to tag every page.
    const int dpi = a.resolucion();
    for (;;) {
        const SANE_Status st = sane_start(a.h());
        // With no documents after at least one page, a feeder has simply run out; on the first
        // page it is an error.
        if (st == SANE_STATUS_NO_DOCS && r.paginas > 0)
            break; // the feeder is empty
        if (st != SANE_STATUS_GOOD) {
            r.error = st == SANE_STATUS_NO_DOCS ? QStringLiteral("No hay documentos en el alimentador del escáner")
                                                : QStringLiteral("El escáner se ha detenido: %1").arg(estado(st));
            break;
        }
        QImage image;
        if (const SANE_Status rs = leeImagen(a.h(), &image); rs != SANE_STATUS_GOOD) {
            r.error = QStringLiteral("El escáner se ha detenido: %1").arg(estado(rs));
            break;
        }
        if (dpi > 0) {
            // Dots per metre are dpi / 0.0254, rounded, so 300 dpi gives 11811.
            image.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
            image.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
        }
        ++r.paginas;
        // A flatbed stops after one page. A feeder goes on until it is empty, an error occurs or
        // the callback returns false.
        if (!pagina(image) || !feeder)
            break;
    }
    // The scan is cancelled on every way out of the loop, before the device is closed.
    sane_cancel(a.h());
    return r;
}

void fueraDelHilo(const std::function<void()> &work)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    QEventLoop loop;
    // finished is emitted on the worker thread, so the connection is queued to the loop on the
    // caller's thread. Until then, loop.exec keeps handling the caller's events, including the
    // queued page calls.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    loop.exec();
    // The thread is waited for so that it has fully ended before unique_ptr deletes it.
    thread->wait();
}

ResultadoEscaneo escaneaFuera(const OpcionesEscaneo &options, const QString &tiffPath,
                              const std::function<void(const QImage &)> &mostrar)
{
    QObject context; // lives on the caller's thread: the pages are shown there
    ResultadoEscaneo result;
    fueraDelHilo([&] {
        // The writer is created and used only on the worker thread.
        std::optional<EscritorTiff> writer;
        if (!tiffPath.isEmpty()) {
            writer.emplace(tiffPath);
            if (!writer->error().isEmpty()) {
                result.error = writer->error();
                return;
            }
        }
        QString writeError;
        result = escanea(options, [&](const QImage &page) {
            if (writer && !writer->anade(page)) {
                writeError = writer->error();
                return false;
            }
            // The page is copied into the call, and mostrar can be captured by reference because
            // escaneaFuera does not return until the work is done.
            QMetaObject::invokeMethod(&context, [&mostrar, page] { mostrar(page); }, Qt::QueuedConnection);
            return true;
        });
        if (!writer)
            return;
        if (!writeError.isEmpty())
            result.error = writeError;
        // With a file, the count is the number of pages written, not the number scanned.
        result.paginas = writer->paginas();
        // The writer is closed only when a page was written, so a scan with no pages leaves no
        // file. An error on closing is reported only when there was no earlier error.
        if (writer->paginas() > 0 && !writer->cierra() && result.error.isEmpty())
            result.error = writer->error();
    });
    // pages still on their way
    QCoreApplication::sendPostedEvents(&context, QEvent::MetaCall);
    // By now sendPostedEvents has delivered the page calls still queued to context, so mostrar has
    // seen every page before context is destroyed.
    return result;
}

} // namespace imagenes
