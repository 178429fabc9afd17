/** The vault's stored value and the content of a bundle file. */
export interface VaultRecord {
  v: 1;
  /** Base64 of the 16-byte PBKDF2 salt. */
  salt: string;
  /** Base64 of the 12-byte AES-GCM initialisation vector. */
  iv: string;
  /** Base64 of the ciphertext followed by its 16-byte tag. */
  data: string;
}
