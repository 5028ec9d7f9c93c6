#include "skin/CRC4.h"

#include <utility>

CRC4::CRC4()
{
    Wipe();
}

CRC4::~CRC4()
{
    Wipe();
}

void CRC4::Wipe()
{
    // Writes through volatile so the compiler cannot drop the stores of a
    // dying object.
    volatile quint8 *state = m_state.data();
    volatile quint8 *key = m_keyBytes.data();
    for (size_t i = 0; i < 256; ++i) {
        state[i] = 0;
        key[i] = 0;
    }
}

void CRC4::Crypt(unsigned char *buffer, qint64 length, const unsigned char *key, int keyLength)
{
    if (keyLength < 1 || keyLength > 256 || !key)
        return;

    // Key schedule over the key repeated to 256 bytes.
    for (int i = 0; i < 256; ++i) {
        m_state[i] = static_cast<quint8>(i);
        m_keyBytes[i] = key[i % keyLength];
    }
    quint8 j = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<quint8>(j + m_state[i] + m_keyBytes[i]);
        std::swap(m_state[i], m_state[j]);
    }

    // Output stream, XORed into the buffer. S[i] and S[j] are held in locals:
    // the buffer may alias the state as far as the compiler knows.
    quint8 i = 0;
    j = 0;
    for (qint64 n = 0; n < length; ++n) {
        i = static_cast<quint8>(i + 1);
        const quint8 si = m_state[i];
        j = static_cast<quint8>(j + si);
        const quint8 sj = m_state[j];
        m_state[i] = sj;
        m_state[j] = si;
        buffer[n] ^= m_state[static_cast<quint8>(si + sj)];
    }
}
