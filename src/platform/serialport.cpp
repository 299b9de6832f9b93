/*
 * Sends bytes to a counter device, either as a serial line through QSerialPort or, for a character
 * device or pipe that is no terminal, through a plain non-blocking descriptor. open picks one by
 * probing the device with isatty, and after a successful open only one of serial_ and plainFd_ is
 * in use; close releases whichever is set. write checks that the port is open and passes the bytes
 * to writeSerial or writePlain. Each of these bounds the whole buffer by one deadline of
 * writeTimeout_ milliseconds, and failures come back as short Spanish reasons from QSerialPort
 * error codes or errno.
 */
#include "serialport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSerialPort>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString reasonOf(const QSerialPort &p)
{
    switch (p.error()) {
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("el puerto no existe");
    case QSerialPort::PermissionError:
        return QStringLiteral("sin permiso o el puerto está en uso");
    case QSerialPort::OpenError:
        return QStringLiteral("el puerto ya está abierto");
    case QSerialPort::TimeoutError:
        return QStringLiteral("la impresora no responde");
    case QSerialPort::NotOpenError:
        return QStringLiteral("el puerto no está abierto");
    case QSerialPort::ResourceError:
        return QStringLiteral("el dispositivo se ha desconectado");
    default:
        return QStringLiteral("error del puerto (%1)").arg(p.errorString());
    }
}

QString reasonOfErrno(int e)
{
    switch (e) {
    case EACCES:
    case EPERM:
        return QStringLiteral("sin permiso para usar el puerto");
    case EBUSY:
        return QStringLiteral("el puerto está en uso");
    case ENXIO:
    case ENODEV:
    case EIO:
        return QStringLiteral("el dispositivo no responde");
    default:
        return QStringLiteral("error del puerto (%1)").arg(QString::fromLocal8Bit(std::strerror(e)));
    }
}

// A bare name such as "ttyUSB0" is looked for under /dev, and a name with a slash is used as
// given.
QString pathOf(const QString &name) { return name.contains(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name; }

} // namespace

SerialPort::SerialPort(const SerialSettings &s) : settings_(s) {}

SerialPort::~SerialPort() { close(); }

QString SerialPort::deviceFor(const QString &portSetting)
{
    const QString s = portSetting.trimmed();
    bool ok = false;
    const int n = s.toInt(&ok);
    // "1" gives "/dev/ttyS0" and "3" gives "/dev/ttyS2"; "0", negatives and non-numbers come back
    // as the trimmed text.
    if (ok && n >= 1)
        return QStringLiteral("/dev/ttyS%1").arg(n - 1);
    return s;
}

bool SerialPort::isOpen() const { return plainFd_ >= 0 || (serial_ && serial_->isOpen()); }

void SerialPort::close()
{
    if (plainFd_ >= 0) {
        ::close(plainFd_);
        plainFd_ = -1;
    }
    if (serial_) {
        if (serial_->isOpen())
            serial_->close();
        serial_.reset();
    }
}

bool SerialPort::open(QString *error)
{
    // Each open starts from a closed port, so changed settings take effect and the previous
    // descriptor is released.
    close();
    const QString path = pathOf(settings_.portName);
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // Without the empty check, an empty name would become "/dev/" and be reported as no port
    // rather than as missing.
    if (settings_.portName.trimmed().isEmpty() || ::stat(native.constData(), &st) != 0) {
        setError(error, QStringLiteral("%1: el puerto no existe").arg(path));
        return false;
    }
    if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) {
        setError(error, QStringLiteral("%1 no es un puerto").arg(path));
        return false;
    }
    // A terminal takes line settings; a printer's plain device or a pipe only bytes.
    const int probe = ::open(native.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) {
        setError(error, QStringLiteral("%1: %2").arg(path, reasonOfErrno(errno)));
        return false;
    }
    if (!::isatty(probe)) {
        plainFd_ = probe;
        return true;
    }
    ::close(probe);

    serial_ = std::make_unique<QSerialPort>();
    serial_->setPortName(path);
    serial_->setBaudRate(settings_.baud);
    // The cast relies on QSerialPort's DataBits values being the bit counts 5 to 8.
    serial_->setDataBits(QSerialPort::DataBits(settings_.dataBits));
    // Any stop bits other than 2 mean one, and any parity other than 'E' or 'O' means none.
    serial_->setStopBits(settings_.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    serial_->setParity(settings_.parity == 'E'   ? QSerialPort::EvenParity
                       : settings_.parity == 'O' ? QSerialPort::OddParity
                                                 : QSerialPort::NoParity);
    serial_->setFlowControl(settings_.hardwareFlow ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl);
    if (!serial_->open(QIODevice::ReadWrite)) {
        setError(error, QStringLiteral("%1: %2").arg(path, reasonOf(*serial_)));
        serial_.reset();
        return false;
    }
    // Pseudo-terminals and some adapters have no modem lines: refusing DTR is no error.
    serial_->setDataTerminalReady(settings_.dtr);
    // Clears an error left by a refused DTR, so that it does not show up as a failure of a later
    // write.
    serial_->clearError();
    return true;
}

bool SerialPort::write(const QByteArray &bytes, QString *error)
{
    if (!isOpen()) {
        setError(error, QStringLiteral("el puerto no está abierto"));
        return false;
    }
    if (bytes.isEmpty())
        return true;
    return plainFd_ >= 0 ? writePlain(bytes, error) : writeSerial(bytes, error);
}

bool SerialPort::writeSerial(const QByteArray &bytes, QString *error)
{
    QDeadlineTimer deadline(writeTimeout_);
    // A short hand-over into QSerialPort's buffer is an error, and the buffer is cleared so the
    // queued part is not sent later.
    if (serial_->write(bytes) != bytes.size()) {
        setError(error, reasonOf(*serial_));
        serial_->clear(QSerialPort::Output);
        return false;
    }
    while (serial_->bytesToWrite() > 0) {
        const qint64 left = deadline.remainingTime();
        // Each round waits only for what is left of the one deadline, so all waits together stay
        // within writeTimeout_.
        if (left <= 0 || !serial_->waitForBytesWritten(int(left))) {
            // A failed wait with a timeout code or with no error at all is reported as the printer
            // not answering.
            const bool timedOut = deadline.hasExpired() || serial_->error() == QSerialPort::TimeoutError
                                  || serial_->error() == QSerialPort::NoError;
            setError(error, timedOut ? QStringLiteral("la impresora no responde") : reasonOf(*serial_));
            // what did not leave is dropped, so the next write does not print it
            serial_->clear(QSerialPort::Output);
            serial_->clearError();
            return false;
        }
    }
    return true;
}

bool SerialPort::writePlain(const QByteArray &bytes, QString *error)
{
    QDeadlineTimer deadline(writeTimeout_);
    qsizetype done = 0;
    while (done < bytes.size()) {
        // Partial writes advance done and loop again, while 0, EAGAIN or EINTR fall through to
        // poll for room.
        const ssize_t n = ::write(plainFd_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            setError(error, reasonOfErrno(errno));
            return false;
        }
        const qint64 left = deadline.remainingTime();
        pollfd p{plainFd_, POLLOUT, 0};
        // With no time left, poll is skipped and r stays 0, which reports the timeout.
        const int r = left > 0 ? ::poll(&p, 1, int(left)) : 0;
        if (r == 0) {
            setError(error, QStringLiteral("la impresora no responde"));
            return false;
        }
        // An EINTR from poll just retries the write.
        if (r < 0 && errno != EINTR) {
            setError(error, reasonOfErrno(errno));
            return false;
        }
    }
    return true;
}

} // namespace platform
