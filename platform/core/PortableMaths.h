// platform/core/PortableMaths.h — the maths functions whose results must not depend on the C
// library the game is built against.
//
// A game played in the browser must replay bit for bit as it played natively, and glibc and the
// browser build's libc round sin, atan2, pow and the rest differently in the last bit now and
// then. PortableMaths.cpp therefore defines the C library's float functions (sinf, cosf, sincosf,
// tanf, asinf, acosf, atanf, atan2f, powf, hypotf) itself, for the game, the engine and Bullet
// alike, on every target. Each is computed in double with plain arithmetic only and rounded once
// to float, so it is the correctly rounded result in all but the rarest cases. Code that needs a
// double result calls the functions below instead of <cmath>'s.
#pragma once

namespace PortableMaths {

double Sin(double x);
double Cos(double x);
double Atan2(double y, double x);
double Exp(double x);
double Log(double x);
double Pow(double x, double y);

} // namespace PortableMaths
