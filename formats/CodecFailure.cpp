/*
 * Turns the exception being handled into a kind with a message, and such a pair back into a throw.
 * CurrentCodecFailure sorts by rethrowing into its own handlers, while ThrowCodecFailure switches
 * on the kind. A new kind therefore needs both a handler and a case.
 */
#include "CodecFailure.h"

#include "SysUtils.h"

#include <exception>
#include <new>
#include <stdexcept>

namespace Formats {

namespace {

TCodecResult Failed(TCodecFailure failure, const char* message) noexcept {
    TCodecResult result;
    result.Failure = failure;
    // Copying the message may allocate and throw, and an exception leaving this noexcept function
    // would end the program.
    try {
        result.Message = message;
    } catch (...) {
        // No memory for the message: reported as what it is.
        result.Failure = TCodecFailure::BadAlloc;
    }
    return result;
}

} // namespace

TCodecResult CurrentCodecFailure() noexcept {
    // Most derived kinds first.
    try {
        // Rethrows the exception the caller is handling; with none active, this calls
        // std::terminate.
        throw;
    } catch (const ECodecSinkFailed&) {
        return Failed(TCodecFailure::Sink, "");
    } catch (const EInvalidGraphic& error) {
        return Failed(TCodecFailure::InvalidGraphic, error.what());
    } catch (const EReadError& error) {
        return Failed(TCodecFailure::ReadError, error.what());
    } catch (const EWriteError& error) {
        return Failed(TCodecFailure::WriteError, error.what());
    } catch (const EFOpenError& error) {
        return Failed(TCodecFailure::FOpenError, error.what());
    } catch (const EOutOfMemory& error) {
        return Failed(TCodecFailure::OutOfMemory, error.what());
    } catch (const Exception& error) {
        return Failed(TCodecFailure::Exception, error.what());
    } catch (const std::bad_alloc&) {
        // No text is kept, since std::bad_alloc is thrown again without one.
        return Failed(TCodecFailure::BadAlloc, "");
    } catch (const std::exception& error) {
        return Failed(TCodecFailure::Standard, error.what());
    } catch (...) {
        return Failed(TCodecFailure::Unknown, "");
    }
}

void ThrowCodecFailure(const TCodecResult& result) {
    const std::string& message = result.Message;
    switch (result.Failure) {
    case TCodecFailure::InvalidGraphic:
        throw EInvalidGraphic(message);
    case TCodecFailure::ReadError:
        throw EReadError(message);
    case TCodecFailure::WriteError:
        throw EWriteError(message);
    case TCodecFailure::FOpenError:
        throw EFOpenError(message);
    case TCodecFailure::OutOfMemory:
        throw EOutOfMemory(message);
    case TCodecFailure::Exception:
        throw Exception(message);
    case TCodecFailure::BadAlloc:
        throw std::bad_alloc();
    case TCodecFailure::Standard:
        throw std::runtime_error(message);
    // None arrives here when a reader reports success but leaves its picture empty; ReadWith
    // treats that as a failure too.
    case TCodecFailure::None:
    case TCodecFailure::Sink:
    case TCodecFailure::Unknown:
        break;
    }
    throw std::runtime_error("The picture codecs failed");
}

} // namespace Formats
