#pragma once
// cpp-httplib as Debian builds it: the TLS parts are compiled in, so every user of the
// header has to see the same configuration.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>
