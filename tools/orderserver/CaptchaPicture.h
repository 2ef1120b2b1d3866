#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Size of the captcha box on the order page.
inline constexpr int CaptchaWidth = 72;
inline constexpr int CaptchaHeight = 16;
inline constexpr int CaptchaLength = 6;

// A 24-bit BMP picture of the first six characters of code (digits and Latin letters), with a
// sprinkle of noise drawn from noiseSeed.
QByteArray captchaBitmap(QByteArrayView code, quint32 noiseSeed);

// Six random digits.
QByteArray randomCaptchaCode();
