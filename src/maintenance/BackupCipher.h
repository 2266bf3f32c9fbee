#pragma once

// The encrypted backup file: a header, the AES-256-GCM ciphertext of the
// database tool's output and the 16-byte tag. The header (authenticated with
// the data) holds the magic, the format version, the scrypt parameters, a
// random salt and nonce, and a key-check value, so a wrong password is told
// from a damaged file before anything is written. The key is derived from the
// enciphered backup password: only this program opens its backups. Without
// a password the file is the tool's own output, passed through unchanged.

#include "maintenance/DatabaseBackup.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>

namespace kx::maintenance {

// Whether the device (at its start) holds an encrypted backup; the read
// position is not moved.
bool isEncryptedBackup(QIODevice& in);

// Writes the tool's output to `out`, encrypted when `password` is not empty.
// Raises BackupError.
class BackupWriter {
public:
    BackupWriter(QIODevice& out, const QString& password);
    ~BackupWriter();
    BackupWriter(const BackupWriter&) = delete;
    BackupWriter& operator=(const BackupWriter&) = delete;

    void write(const char* data, qint64 size);
    void write(const QByteArray& data) { write(data.constData(), data.size()); }
    // Writes the tag; nothing may be written after.
    void finish();

private:
    struct Cipher;
    QIODevice& out_;
    std::unique_ptr<Cipher> cipher_;
};

// Reads back what BackupWriter wrote. The constructor reads the header:
// WrongBackupPassword when the password does not open the file or one is
// needed and missing, BackupError for a password given to a plain file or a
// damaged header. read() raises BackupError at the end when the tag does not
// match (a truncated or altered file).
class BackupReader {
public:
    BackupReader(QIODevice& in, const QString& password);
    ~BackupReader();
    BackupReader(const BackupReader&) = delete;
    BackupReader& operator=(const BackupReader&) = delete;

    // The next piece of plain data (at most about `maxSize` bytes); empty
    // once everything was read and checked.
    QByteArray read(qint64 maxSize = 1 << 20);

    bool encrypted() const { return cipher_ != nullptr; }

private:
    struct Cipher;
    QIODevice& in_;
    std::unique_ptr<Cipher> cipher_;
    QByteArray held_; // encrypted: the last bytes read, which may be the tag
    bool done_ = false;
};

// The texts shared by both kinds.
QString needBackupPasswordText();
QString damagedBackupText();

} // namespace kx::maintenance
