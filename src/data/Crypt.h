#pragma once

#include <QString>

namespace kx {

// The stored-password cipher. Stored passwords and the stored database user
// name are hexadecimal text: the initial state, then one byte per GBK byte
// of the plain text. Key and initial state are fixed at build time so that
// texts stored by earlier installations stay readable.
QString EncipherText(const QString& plain, const QString& key);
QString DecipherText(const QString& cipher, const QString& key);

enum CryptMode { Encipher = 1, Decipher = 2 };
// Empty text gives empty text; otherwise EncipherText / DecipherText with the
// program's cipher key.
QString CryptText(const QString& text, int mode);

QString cipherKey();
int cipherInitialState();

} // namespace kx
