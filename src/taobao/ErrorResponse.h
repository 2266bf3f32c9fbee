#pragma once

#include "taobao/Json.h"

#include <QString>

#include <cstdint>

namespace kx::taobao {

// The platform's "error_response" member. Every object is listed in a
// process-wide registry while it lives; the ones nobody took over (no error
// handler was set) are freed when the program ends.
class TErrorResponse {
public:
    TErrorResponse();
    ~TErrorResponse();
    TErrorResponse(const TErrorResponse&) = delete;
    TErrorResponse& operator=(const TErrorResponse&) = delete;

    // Reads "code", "msg", "sub_code", "sub_msg"; a missing code reads as 0.
    void ParseFromJson(const JsonValue& errorResponse);

    int64_t Code = -1;
    QString Msg;
    QString SubCode;
    QString SubMsg;

    // Objects currently alive (for diagnostics and tests).
    static int RegisteredCount();
    // Frees every registered object (done at program exit).
    static void FreeRegistered();
};

} // namespace kx::taobao
