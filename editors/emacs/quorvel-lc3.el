;;; quorvel-lc3.el --- LC-3 files with Quorvel's language server  -*- lexical-binding: t; -*-

;; Major modes for LC-3 sources (.asm) and the converter's rows of binary
;; (.bin) and hexadecimal (.hex) digits, each checked by `quorvel-cli lsp'
;; through eglot (built into Emacs 29; a package for Emacs 26-28).
;; Put this file on the load-path and add (require 'quorvel-lc3) to your
;; init file. Set `quorvel-lc3-cli' when quorvel-cli is not on the PATH.

;;; Code:

(require 'asm-mode)

(defgroup quorvel-lc3 nil
  "LC-3 files checked by Quorvel's language server."
  :group 'languages)

(defcustom quorvel-lc3-cli "quorvel-cli"
  "The quorvel-cli program that serves the language server."
  :type 'string)

(define-derived-mode lc3-mode asm-mode "LC-3"
  "Major mode for LC-3 assembly, checked by Quorvel's language server."
  (setq-local comment-start "; ")
  (setq-local case-fold-search t))

;; eglot names a buffer's language after its mode: "lc3-bin", "lc3-hex",
;; which the server checks as rows of that base.
(define-derived-mode lc3-bin-mode prog-mode "LC-3 bin"
  "Major mode for rows of 16 binary digits, converted by Quorvel."
  (setq-local comment-start "; "))

(define-derived-mode lc3-hex-mode prog-mode "LC-3 hex"
  "Major mode for rows of 4 hexadecimal digits, converted by Quorvel."
  (setq-local comment-start "; "))

(add-to-list 'auto-mode-alist '("\\.asm\\'" . lc3-mode))
(add-to-list 'auto-mode-alist '("\\.bin\\'" . lc3-bin-mode))
(add-to-list 'auto-mode-alist '("\\.hex\\'" . lc3-hex-mode))

(defun quorvel-lc3--contact (&rest _)
  "The command line of the language server."
  (list quorvel-lc3-cli "lsp"))

;; One entry a mode: eglot gives each server the language of the buffer that
;; started it, and the server checks a document by its language.
(with-eval-after-load 'eglot
  (dolist (mode '(lc3-mode lc3-bin-mode lc3-hex-mode))
    (add-to-list 'eglot-server-programs (cons mode #'quorvel-lc3--contact))))

(dolist (hook '(lc3-mode-hook lc3-bin-mode-hook lc3-hex-mode-hook))
  (add-hook hook #'eglot-ensure))

(provide 'quorvel-lc3)

;;; quorvel-lc3.el ends here
