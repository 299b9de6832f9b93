/*
 * Reads and writes zip archives whole with libzip. readZip loads each entry's name, its bytes and
 * whether it was stored uncompressed. writeZip builds a new archive in memory from such entries,
 * keeping stored entries stored and deflating the rest. It then writes the bytes to a new file
 * that only the owner can read and write.
 */
#include "ziparchive.h"

#include "platform/privatefile.h"

#include <QDir>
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
    // Cleared only once the archive opens; a failure on a later entry leaves the entries read so
    // far.
    entries->clear();
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_file_t *f = nullptr;
        // A failure either to read the entry's details or to open it counts as a damaged archive.
        if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0 || !(f = zip_fopen_index(z, zip_uint64_t(i), 0))) {
            *error = QStringLiteral("No se puede leer %1: está dañado").arg(path);
            zip_discard(z);
            return false;
        }
        ZipEntry e;
        e.name = QString::fromUtf8(st.name);
        e.data.resize(qsizetype(st.size));
        const zip_int64_t got = zip_fread(f, e.data.data(), st.size);
        // Kept so that writeZip can store the entry the same way.
        e.stored = st.comp_method == ZIP_CM_STORE;
        zip_fclose(f);
        if (got != zip_int64_t(st.size)) {
            *error = QStringLiteral("No se puede leer %1: está dañado").arg(path);
            zip_discard(z);
            return false;
        }
        entries->append(e);
    }
    // zip_discard closes the read-only archive without writing anything.
    zip_discard(z);
    return true;
}

bool writeZip(const QString &path, const QList<ZipEntry> &entries, QString *error)
{
    // The archive is made in memory and written to a file of the owner's alone from its
    // first byte: written by name, the library would first make a file anybody could read.
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t *memory = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    zip_t *z = memory ? zip_open_from_source(memory, ZIP_TRUNCATE, &zerr) : nullptr;
    if (!z) {
        if (memory)
            zip_source_free(memory);
        *error = QStringLiteral("No se puede crear %1: %2").arg(path, QString::fromUtf8(zip_error_strerror(&zerr)));
        zip_error_fini(&zerr);
        return false;
    }
    zip_error_fini(&zerr);
    zip_source_keep(memory); // the archive's bytes are read from it once it is closed
    auto fail = [&](const QString &why) {
        *error = QStringLiteral("No se puede escribir %1: %2").arg(path, why);
        return false;
    };
    for (const ZipEntry &e : entries) {
        // libzip reads the buffers when the archive is closed; the entries outlive that
        zip_source_t *src = zip_source_buffer(z, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        // A source that zip_file_add did not take still belongs to this code and is freed here.
        const zip_int64_t idx = src ? zip_file_add(z, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (idx < 0) {
            if (src)
                zip_source_free(src);
            const QString why = QString::fromUtf8(zip_strerror(z));
            zip_discard(z);
            zip_source_free(memory);
            return fail(why);
        }
        // Stored entries stay uncompressed, and all others are deflated.
        zip_set_file_compression(z, zip_uint64_t(idx), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(z) != 0) {
        const QString why = QString::fromUtf8(zip_strerror(z));
        // After a failed zip_close the archive is still open and has to be discarded.
        zip_discard(z);
        zip_source_free(memory);
        return fail(why);
    }
    QByteArray bytes;
    zip_stat_t st;
    // The size must be known before the whole buffer is read back, and a short read counts as
    // failure.
    bool read = zip_source_stat(memory, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && zip_source_open(memory) == 0;
    if (read) {
        bytes.resize(qsizetype(st.size));
        read = zip_source_read(memory, bytes.data(), st.size) == zip_int64_t(st.size);
        zip_source_close(memory);
    }
    zip_source_free(memory);
    if (!read)
        return fail(QStringLiteral("no se ha podido componer el documento"));
    QFile file(path);
    // NewOnly makes the open fail if the path already exists; the file is created with owner read
    // and write permissions only.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *error = QStringLiteral("No se puede crear %1: %2")
                     .arg(QDir::toNativeSeparators(path), platform::fileFailure(path, &file));
        return false;
    }
    // A short write counts as failure, just as an error does.
    bool written = file.write(bytes) == bytes.size();
    QString why = written ? QString() : platform::fileFailure(path, &file);
    file.close(); // a file system that writes late tells its failure here
    if (written && file.error() != QFileDevice::NoError) {
        written = false;
        why = platform::fileFailure(path, &file);
    }
    if (!written) {
        // The file was created by this call, so removing it deletes nothing that existed before.
        file.remove();
        return fail(why);
    }
    return true;
}

} // namespace comms
