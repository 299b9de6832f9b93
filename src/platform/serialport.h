#pragma once
// A serial port for the devices at the counter (ticket printer, customer display, cash
// drawer, card reader). The port is a serial device ("/dev/ttyS0", a USB adapter) or a
// printer's plain character device (a USB printer's "/dev/usb/lp0"), which takes the bytes
// without line settings. A write returns when the bytes have left for the device, or with
// an error after at most the write timeout, so a printer switched off under hardware flow
// control cannot hang the program.

#include <QByteArray>
#include <QString>
#include <memory>

class QSerialPort;

namespace platform {

// Where bytes for a device go (a serial port; a recorder in tests).
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // True when every byte was handed over; otherwise false with the reason in *error.
    virtual bool write(const QByteArray &bytes, QString *error) = 0;
};

struct SerialSettings {
    QString portName = QStringLiteral("/dev/ttyS0");
    int baud = 9600;
    int dataBits = 8;
    int stopBits = 1;
    char parity = 'N';          // 'N', 'E', 'O'
    bool hardwareFlow = true;   // RTS/CTS
    bool dtr = true;            // DTR raised while open
};

class SerialPort : public ByteSink {
public:
    static constexpr int kWriteTimeoutMs = 5000;

    explicit SerialPort(const SerialSettings &s = {});
    ~SerialPort() override;

    SerialSettings &settings() { return settings_; }
    const SerialSettings &settings() const { return settings_; }
    void setWriteTimeout(int ms) { writeTimeout_ = ms; }

    // Opens the device with the settings (a port already open is closed first). False with
    // the reason in *error when it cannot be opened or set up. A line the device refuses to
    // raise (DTR on a pseudo-terminal) is no error.
    bool open(QString *error = nullptr);
    void close();
    bool isOpen() const;

    bool write(const QByteArray &bytes, QString *error) override;

    // The device of a "Port" setting: a number n is the n-th serial port ("/dev/ttyS" +
    // (n - 1)); anything else is a device path or name taken as it stands.
    static QString deviceFor(const QString &portSetting);

private:
    bool writeSerial(const QByteArray &bytes, QString *error);
    bool writePlain(const QByteArray &bytes, QString *error);

    SerialSettings settings_;
    int writeTimeout_ = kWriteTimeoutMs;
    std::unique_ptr<QSerialPort> serial_;
    int plainFd_ = -1; // a character device that is no terminal
};

} // namespace platform
