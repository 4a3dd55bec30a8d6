// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

// A throw-away self-signed certificate for 127.0.0.1, made when a test starts (nothing is kept on
// disk), so that a local https server can be trusted by the client under test.
class TestTlsIdentity {
public:
    // An early return leaves m_pem empty, which is what isValid() tests; whatever was already
    // allocated stays in the members for the destructor.
    TestTlsIdentity() {
        m_key = EVP_EC_gen("P-256");
        m_cert = X509_new();
        if (!m_key || !m_cert)
            return;
        // The version field counts from zero, so 2 means X.509 v3, the version that allows the
        // extensions added below.
        X509_set_version(m_cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(m_cert), 1);
        // Valid from one hour ago until 24 hours ahead, in seconds relative to now.
        X509_gmtime_adj(X509_getm_notBefore(m_cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(m_cert), 24 * 3600);
        X509_set_pubkey(m_cert, m_key);
        X509_NAME* name = X509_get_subject_name(m_cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer equals subject, and the certificate's own key signs it below: that makes it
        // self-signed.
        X509_set_issuer_name(m_cert, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, m_cert, m_cert, nullptr, nullptr, 0);
        for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                         std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
            X509_add_ext(m_cert, extension, -1);
            X509_EXTENSION_free(extension);
        }
        // Signing comes after every field and extension is set, because the signature covers them
        // all; it returns 0 on failure.
        if (!X509_sign(m_cert, m_key, EVP_sha256()))
            return;
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, m_cert);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        // Copies the bytes, since data points into memory that BIO_free releases.
        m_pem = QByteArray(data, int(size));
        BIO_free(bio);
    }
    ~TestTlsIdentity() {
        X509_free(m_cert);
        EVP_PKEY_free(m_key);
    }
    // A copy would free the same key and certificate twice.
    TestTlsIdentity(const TestTlsIdentity&) = delete;
    TestTlsIdentity& operator=(const TestTlsIdentity&) = delete;

    bool isValid() const { return !m_pem.isEmpty(); }
    // The pointer stays owned by this object, so callers must not free it.
    X509* certificate() const { return m_cert; }
    EVP_PKEY* key() const { return m_key; }
    QByteArray pem() const { return m_pem; }

private:
    EVP_PKEY* m_key = nullptr;
    X509* m_cert = nullptr;
    QByteArray m_pem;
};
