;;; quorvel-lc3.el --- LC-3 assembly with Quorvel's language server  -*- lexical-binding: t; -*-

;; A minimal major mode for LC-3 sources that starts `quorvel-cli lsp'
;; through eglot (built into Emacs 29; a package for Emacs 26-28).
;; Put this file on the load-path and add (require 'quorvel-lc3) to your
;; init file.

;;; Code:

(require 'asm-mode)

(define-derived-mode lc3-mode asm-mode "LC-3"
  "Major mode for LC-3 assembly, checked by Quorvel's language server."
  (setq-local comment-start "; ")
  (setq-local case-fold-search t))

(add-to-list 'auto-mode-alist '("\\.asm\\'" . lc3-mode))

(with-eval-after-load 'eglot
  (add-to-list 'eglot-server-programs '(lc3-mode . ("quorvel-cli" "lsp"))))

(add-hook 'lc3-mode-hook #'eglot-ensure)

(provide 'quorvel-lc3)

;;; quorvel-lc3.el ends here
