// MD5 through OpenSSL's libcrypto, CRC-32 through zlib, and the text scrambler.
#include "foundation/accounts/Digests.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <random>
#include <stdexcept>

#include "foundation/AnsiCodePage.h"

namespace quorvel {

TMD5Digest MD5String(std::string_view Text) {
  const std::string Bytes = UTF8ToAnsi(Text);
  TMD5Digest Digest{};
  unsigned int Length = 0;
  if (EVP_Digest(Bytes.data(), Bytes.size(), Digest.data(), &Length, EVP_md5(), nullptr) != 1 ||
      Length != Digest.size())
    throw std::runtime_error("MD5 digest failed");
  return Digest;
}

std::string MD5DigestToHex(const TMD5Digest& Digest) {
  static const char Hex[] = "0123456789abcdef";
  std::string Text;
  Text.reserve(2 * Digest.size());
  for (uint8_t Byte : Digest) {
    Text += Hex[Byte >> 4];
    Text += Hex[Byte & 0x0F];
  }
  return Text;
}

uint32_t CRC32String(std::string_view Text) {
  const std::string Bytes = UTF8ToAnsi(Text);
  // zlib inverts the register before and after; inverting its result once more leaves
  // only the start value FFFFFFFF hex.
  const uLong Standard = crc32_z(0L, reinterpret_cast<const Bytef*>(Bytes.data()), Bytes.size());
  return static_cast<uint32_t>(Standard) ^ 0xFFFFFFFFu;
}

std::string ScrambleText(std::string_view Text, uint32_t Seed) {
  // Each printable character c (32..126) becomes k - c modulo 95 within that range, with k
  // drawn anew for every position: doing it twice with the same draws gives c back.
  std::minstd_rand Generator(Seed);
  std::string Result(Text);
  for (char& C : Result) {
    const unsigned K = static_cast<unsigned>(Generator() % 95u);
    const unsigned char Byte = static_cast<unsigned char>(C);
    if (Byte >= 32 && Byte <= 126) C = static_cast<char>(32 + (K + 95u - (Byte - 32u)) % 95u);
  }
  return Result;
}

}  // namespace quorvel
