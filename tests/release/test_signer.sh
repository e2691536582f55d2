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

# watch_for_password DIR puts stand-ins for the programs that signing and the
# release command start in DIR/bin (put it first on PATH). Each writes its name
# to DIR/saw-password when the password is in its environment, then runs the
# real program. osslsigncode's also writes "sign: -readpass names a file" to it
# when the password reaches it through a file on disk, and with
# KILL_SIGNING_AT_SIGN=1 kills the signing script outright instead of signing.
watch_for_password() {
  local dir=$1 program
  mkdir -p "$dir/bin"
  for program in osslsigncode cmake dpkg-query objdump sha256sum git dirname mktemp; do
    cat >"$dir/bin/$program" <<STANDIN
#!/usr/bin/env bash
[[ -z \${LAUNCHER_SIGN_PASSWORD+set} ]] || echo $program >>"$dir/saw-password"
if [[ $program == osslsigncode && \${1-} == sign ]]; then
  args=("\$@")
  for ((i = 0; i + 1 < \${#args[@]}; i++)); do
    [[ \${args[i]} == -readpass && -f \${args[i + 1]} ]] && echo "sign: -readpass names a file" >>"$dir/saw-password"
  done
  [[ -z \${KILL_SIGNING_AT_SIGN-} ]] || { kill -KILL \$PPID; exit 1; }
fi
PATH=\${PATH#"$dir/bin:"} exec $program "\$@"
STANDIN
    chmod +x "$dir/bin/$program"
  done
}
