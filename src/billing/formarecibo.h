#pragma once
// The blank receipt forms the receipt preview is drawn over: "bmp/recibo4.bmp" for a
// receipt still outstanding and "bmp/recibo2.bmp" for a paid one. The program draws them
// itself and puts them in the program folder when they are missing. Each box of the form
// has the name of the preview label that shows its value, so that the picture and the
// labels line up.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

namespace billing {

// The file names under the program folder.
inline const QString kFormaPendiente = QStringLiteral("bmp/recibo4.bmp");
inline const QString kFormaPagado = QStringLiteral("bmp/recibo2.bmp");

// One box of the form: the preview label that fills it, where (pixels of the form) and
// the caption printed above it (none for the lines of a box already captioned).
struct CasillaRecibo {
    QString label;
    QRect rect;
    QString titulo;
};

QSize tamanoFormaRecibo();
const QVector<CasillaRecibo> &casillasRecibo();
// Where the fixed "CCC/LIB" caption stands, beside the member's bank account.
QRect casillaCccLib();

// The blank form, with its mark "PENDIENTE DE PAGO" or "PAGADO".
QImage dibujaFormaRecibo(bool pagado);

// Writes the two forms that are missing under the program folder. Returns the file
// names written.
QStringList instalaFormasRecibo(const QString &programFolder);

} // namespace billing
