#pragma once

#include <QtGlobal>

#include <array>

// The RC4 stream cipher. One operation both enciphers and deciphers: the key
// schedule runs afresh on every call, so the keystream restarts at the first
// byte of each buffer. Both working arrays are zero-filled on creation and
// again on destruction, so no key material outlives the object.
class CRC4
{
public:
    CRC4();
    ~CRC4();
    CRC4(const CRC4 &) = delete;
    CRC4 &operator=(const CRC4 &) = delete;

    // XORs `length` bytes of `buffer` in place with the keystream of `key`
    // (`keyLength` bytes, 1 to 256; the key is repeated to 256 bytes). Does
    // nothing when keyLength is out of range.
    void Crypt(unsigned char *buffer, qint64 length, const unsigned char *key, int keyLength);

private:
    void Wipe();

    std::array<quint8, 256> m_state;    // the permutation S
    std::array<quint8, 256> m_keyBytes; // the key repeated to 256 bytes
};
