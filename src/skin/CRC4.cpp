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

    // Output stream, XORed into the buffer.
    quint8 i = 0;
    j = 0;
    for (qint64 n = 0; n < length; ++n) {
        i = static_cast<quint8>(i + 1);
        j = static_cast<quint8>(j + m_state[i]);
        std::swap(m_state[i], m_state[j]);
        buffer[n] ^= m_state[static_cast<quint8>(m_state[i] + m_state[j])];
    }
}
