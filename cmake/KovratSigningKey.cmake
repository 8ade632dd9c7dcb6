# The RSA-2048 public key that verifies the signed market catalogue and the signed content channel.
#
# A deployment passes its key: -DKOVRAT_SIGNING_PUBLIC_KEY=/path/to/public.pem (PEM SubjectPublicKeyInfo).
# Without one, a development key pair is made once in the build tree (never in the sources); the stand-in
# game server signs with its private half, found through KOVRAT_DEV_SIGNING_PRIVATE_KEY.
set(KOVRAT_SIGNING_PUBLIC_KEY "" CACHE FILEPATH
    "PEM public key (RSA-2048, exponent 65537) that verifies signed market and content documents; empty: a development key pair in the build tree")

function(kovrat_signing_public_key out_var)
  if(KOVRAT_SIGNING_PUBLIC_KEY)
    set(public_key "${KOVRAT_SIGNING_PUBLIC_KEY}")
    if(NOT EXISTS "${public_key}")
      message(FATAL_ERROR "KOVRAT_SIGNING_PUBLIC_KEY: no such file: ${public_key}")
    endif()
    set(KOVRAT_DEV_SIGNING_PRIVATE_KEY "" CACHE INTERNAL "")
  else()
    set(folder "${PROJECT_BINARY_DIR}/dev-signing-key")
    set(private_key "${folder}/private.pem")
    set(public_key "${folder}/public.pem")
    if(NOT EXISTS "${public_key}" OR NOT EXISTS "${private_key}")
      find_program(KOVRAT_OPENSSL_PROGRAM openssl REQUIRED)
      file(MAKE_DIRECTORY "${folder}")
      execute_process(
        COMMAND "${KOVRAT_OPENSSL_PROGRAM}" genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048
                -pkeyopt rsa_keygen_pubexp:65537 -out "${private_key}"
        RESULT_VARIABLE made OUTPUT_QUIET ERROR_QUIET)
      if(NOT made EQUAL 0)
        message(FATAL_ERROR "could not create the development signing key with ${KOVRAT_OPENSSL_PROGRAM}")
      endif()
      file(CHMOD "${private_key}" PERMISSIONS OWNER_READ OWNER_WRITE)
      execute_process(
        COMMAND "${KOVRAT_OPENSSL_PROGRAM}" pkey -in "${private_key}" -pubout -out "${public_key}"
        RESULT_VARIABLE exported OUTPUT_QUIET ERROR_QUIET)
      if(NOT exported EQUAL 0)
        message(FATAL_ERROR "could not export the development signing public key")
      endif()
      message(STATUS "Development signing key pair created in ${folder}")
    endif()
    set(KOVRAT_DEV_SIGNING_PRIVATE_KEY "${private_key}" CACHE INTERNAL "Private half of the development signing key")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${public_key}")
  file(READ "${public_key}" pem)
  if(NOT pem MATCHES "-----BEGIN PUBLIC KEY-----")
    message(FATAL_ERROR "${public_key} is not a PEM public key")
  endif()
  set(${out_var} "${pem}" PARENT_SCOPE)
endfunction()
