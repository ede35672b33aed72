#pragma once
// Device cookies: a browser that has logged in to an account gets a cookie signed by the
// service, so that its next logins are told apart from those of unknown devices. Wrong
// passwords from unknown devices lock the account (and the address); a browser with a valid
// device cookie for the account is locked only by its own wrong tries, so nobody who knows a
// teacher's account name can keep her out.
//
//   cookie miraty_device_ACCOUNT = NONCE.SIGNATURE
//   SIGNATURE = HMAC-SHA256(key, ACCOUNT "." NONCE), the key made from the account's password
//   hashes in the configuration (a changed password ends every device cookie of the account;
//   service processes sharing a configuration accept each other's cookies).
#include <optional>
#include <string>

#include "service_config.h"

namespace miraty::reportserver {

std::string deviceCookieName(const std::string& account);
// The signing key of account's device cookies; "" when the account has no password.
std::string deviceCookieKey(const ServiceConfig& config, const std::string& account);
// A new cookie value for account.
std::string newDeviceCookie(const std::string& account, const std::string& key);
// The nonce of value when it is a device cookie the service signed for account, else nullopt.
std::optional<std::string> deviceCookieNonce(const std::string& value, const std::string& account,
                                             const std::string& key);

}  // namespace miraty::reportserver
