# Values compiled into the program. Endpoints can be overridden at run time only through the
# PELLMARA_* test variables (see README).
set(PELLMARA_GOOGLE_AUTH_URL "https://accounts.google.com/o/oauth2/v2/auth" CACHE STRING "Google authorization endpoint")
set(PELLMARA_GOOGLE_TOKEN_URL "https://oauth2.googleapis.com/token" CACHE STRING "Google token endpoint")
set(PELLMARA_GOOGLE_API_URL "https://www.googleapis.com" CACHE STRING "Google Calendar API base (scheme, host, port)")
set(PELLMARA_UPDATE_SITE "https://pellmara.org" CACHE STRING "The maker's web site (scheme, host, port)")
set(PELLMARA_CLIENT_ID_ENCIPHERED "" CACHE STRING "Google client id, enciphered with tools/encipher-credential")
set(PELLMARA_CLIENT_SECRET_ENCIPHERED "" CACHE STRING "Google client secret, enciphered with tools/encipher-credential")
set(PELLMARA_CREDENTIAL_KEY "" CACHE STRING "Key of the enciphered Google client credentials")
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    set(_default_platform_key linux64)
else()
    set(_default_platform_key linux-${CMAKE_SYSTEM_PROCESSOR})
endif()
set(PELLMARA_UPDATE_PLATFORM "${_default_platform_key}" CACHE STRING "Update manifest platform key")
set(PELLMARA_UPDATE_SETUP "pellmara-setup" CACHE STRING "The setup program inside the update archive")
set(PELLMARA_PUBLISHER_PUBLIC_KEY "" CACHE FILEPATH
    "PEM file of the publisher's Ed25519 public key for update signatures; without it no update is started")
# The key is compiled in, so the program trusts what it was built with, not a file someone could replace.
set(PELLMARA_PUBLISHER_PUBLIC_KEY_PEM "")
if(PELLMARA_PUBLISHER_PUBLIC_KEY)
    file(READ "${PELLMARA_PUBLISHER_PUBLIC_KEY}" PELLMARA_PUBLISHER_PUBLIC_KEY_PEM)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PELLMARA_PUBLISHER_PUBLIC_KEY}")
    if(NOT PELLMARA_PUBLISHER_PUBLIC_KEY_PEM MATCHES "^-----BEGIN PUBLIC KEY-----")
        message(FATAL_ERROR "PELLMARA_PUBLISHER_PUBLIC_KEY is no PEM public key: ${PELLMARA_PUBLISHER_PUBLIC_KEY}")
    endif()
endif()

set(PELLMARA_FILE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${PROJECT_VERSION_TWEAK}")

# The reverse-DNS name of the desktop entry, the icon and the AppStream component.
set(PELLMARA_APPLICATION_ID "org.pellmara.Pellmara")
