#pragma once

#include <QString>

#include <optional>

namespace kx::taobao {

// Per-user protection of the shop owner's secrets in the platform files:
// AES-256-GCM under a random key kept in $XDG_DATA_HOME/kaixun/secret.key
// (default ~/.local/share; file 0600, folder 0700, made on first need). The
// stored form is Base64 of nonce + ciphertext + tag.

// nullopt when the key cannot be had or encryption fails: the caller must not
// fall back to writing the secret in clear.
std::optional<QString> ProtectSecret(const QString& plain);
// nullopt when `stored` is not a value protected with this user's key (for
// example a plain value written by an earlier version).
std::optional<QString> UnprotectSecret(const QString& stored);
// The stored value read back: the secret, or the text itself when it does not
// unprotect.
QString ReadSecret(const QString& stored);

// Path of the key file for the current environment.
QString SecretKeyPath();
// Forgets the key held in memory (tests switch XDG_DATA_HOME between cases).
void ForgetSecretKey();

} // namespace kx::taobao
