#include "ziparchive.h"

#include <QFile>
#include <zip.h>

namespace comms {

bool readZip(const QString &path, QList<ZipEntry> *entries, QString *error)
{
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!z) {
        *error = QStringLiteral("No se puede leer %1: no es un documento válido").arg(path);
        return false;
    }
    entries->clear();
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_file_t *f = nullptr;
        if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0 || !(f = zip_fopen_index(z, zip_uint64_t(i), 0))) {
            *error = QStringLiteral("No se puede leer %1: está dañado").arg(path);
            zip_discard(z);
            return false;
        }
        ZipEntry e;
        e.name = QString::fromUtf8(st.name);
        e.data.resize(qsizetype(st.size));
        const zip_int64_t got = zip_fread(f, e.data.data(), st.size);
        e.stored = st.comp_method == ZIP_CM_STORE;
        zip_fclose(f);
        if (got != zip_int64_t(st.size)) {
            *error = QStringLiteral("No se puede leer %1: está dañado").arg(path);
            zip_discard(z);
            return false;
        }
        entries->append(e);
    }
    zip_discard(z);
    return true;
}

bool writeZip(const QString &path, const QList<ZipEntry> &entries, QString *error)
{
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!z) {
        *error = QStringLiteral("No se puede crear %1").arg(path);
        return false;
    }
    for (const ZipEntry &e : entries) {
        // libzip reads the buffers when the archive is closed; the entries outlive that
        zip_source_t *src = zip_source_buffer(z, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        const zip_int64_t idx = src ? zip_file_add(z, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (idx < 0) {
            if (src)
                zip_source_free(src);
            *error = QStringLiteral("No se puede escribir %1: %2").arg(path, QString::fromUtf8(zip_strerror(z)));
            zip_discard(z);
            QFile::remove(path);
            return false;
        }
        zip_set_file_compression(z, zip_uint64_t(idx), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(z) != 0) {
        *error = QStringLiteral("No se puede escribir %1: %2").arg(path, QString::fromUtf8(zip_strerror(z)));
        zip_discard(z);
        QFile::remove(path);
        return false;
    }
    return true;
}

} // namespace comms
