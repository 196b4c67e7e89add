/*
 * Turns a captured exception into its message by rethrowing it and catching it by type.
 */
#include "BrixelTexts.h"

#include "Exceptions.h"

std::string MessageOf(std::exception_ptr error) {
    // Rethrowing a null pointer is undefined, so it is answered first.
    if (!error) {
        return {};
    }
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return {};
    }
}
