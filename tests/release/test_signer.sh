# Sourced by the signing tests. make_test_signer DIR makes a throwaway
# self-signed code-signing certificate in DIR (signer.pem, and signer.p12 with
# its key) and exports the release command's signing settings for it, with
# the certificate as the one trusted root.
make_test_signer() {
  local dir=$1
  mkdir -p "$dir"
  export LAUNCHER_SIGN_PKCS12=$dir/signer.p12
  export LAUNCHER_SIGN_CAFILE=$dir/signer.pem
  # Spaces and a quote: the password must reach osslsigncode whole.
  export LAUNCHER_SIGN_PASSWORD="throwaway test's password"
  unset LAUNCHER_SIGN_TIMESTAMP_URL
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Launcher test signer" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
    -keyout "$dir/signer.key" -out "$LAUNCHER_SIGN_CAFILE" 2>/dev/null
  openssl pkcs12 -export -inkey "$dir/signer.key" -in "$LAUNCHER_SIGN_CAFILE" \
    -out "$LAUNCHER_SIGN_PKCS12" -passout env:LAUNCHER_SIGN_PASSWORD
  rm "$dir/signer.key"
}
